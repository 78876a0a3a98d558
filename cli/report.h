// What the command line tells about a load beyond its result: the entries the loader passed
// over (--explain), a summary, and the warnings about things that convert but will not show in
// Velmar as the user meant. Nothing here changes the module or the output.
//
// Lines are UTF-8 without a line end. Names (in the module's code page) are converted here; paths
// come already shown, since only the program knows the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "imd/load_report.h"
#include "model/module_def.h"

namespace cli {

// The loader's reports as the conversion keeps them.
using Reported = mapweld::Reported;
using CLoadLog = mapweld::CLoadLog;

// "FILE: [SECTION] KEY=VALUE: REASON" for an entry of CLoadLog::Explained().
std::string ExplainLine(const Reported& entry, const std::string& shownFile, int codePage);

// The warning text for an entry of CLoadLog::Unsendable().
std::string UnsendableWarning(const Reported& entry, const std::string& shownFile, int codePage);

// "N instrument maps (N banks)" and the like.
std::string DescribeMaps(const CInstMaps& maps, const char* singular, const char* plural);

// The closing line of --explain: files read, maps and banks of each collection, drum sets and
// their named keys, entries passed over.
std::string SummaryLine(int filesRead, int files, const CModuleDef& module, int passedOver);

// The warnings of a name the conversion found faulty (FindingKind::FaultyName): it holds a
// control character (a byte below 0x20: most of them make the module file ill-formed XML, and a
// tab comes back from an attribute as a blank), or it ends in the first byte of a double-byte
// character (it takes the closing quote).
std::vector<std::string> NameWarnings(const mapweld::Finding& faulty, int codePage);

}  // namespace cli
