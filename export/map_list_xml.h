// The XML fragment of one map collection: Map, PC, Bank and (for drum sets) Tone lines.
#pragma once

#include <cstdint>
#include <string>

#include "export/output_encoding.h"
#include "export/xml_out.h"
#include "model/module_def.h"

// One Map element per map, one PC element per slot that holds banks, one Bank element per bank;
// with bWithTones, a bank with named keys is written open with one Tone line per named key.
std::string BuildMapListXml(const CInstMaps& maps, bool bWithTones);

// What a fragment comes to before it is written: its size in bytes, and how many times its
// names hold "%DRUMSETLIST%" (counted in the escaped names, left to right). With `pages`, the
// names are measured and written converted into the output's code page, each as it comes.
struct MapListSize {
    uint64_t bytes = 0;
    uint64_t drumSetPlaceholders = 0;
};
MapListSize MeasureMapListXml(const CInstMaps& maps, bool bWithTones,
                              const NameCodePages& pages = {});

// Writes the fragment. With `drumSetsInNames`, each "%DRUMSETLIST%" inside a name is written as
// the drum-set list of those maps, as the template's last step fills it.
void WriteMapListXml(CXmlOut& out, const CInstMaps& maps, bool bWithTones,
                     const CInstMaps* drumSetsInNames = nullptr, const NameCodePages& pages = {});

// The drum-set placeholder, which the last step of the template expansion fills.
constexpr const char kDrumSetListPlaceholder[] = "%DRUMSETLIST%";
