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

#include "imd/load_report.h"
#include "model/module_def.h"

namespace cli {

// An entry the loader reported, kept after the load.
struct Reported {
    std::string file;  // the path as the core took it
    std::string section;
    std::string key;
    std::string value;
    std::string named;
    LoadReason reason;
    int msb;
    int lsb;
};

// Collects the loader's reports, each entry once: a drum key section named by several D entries
// reports its keys at each reading.
class CLoadLog : public CLoadObserver {
  public:
    // Without `keepExplained` only what the warnings need is kept, so that a file of a million
    // skipped entries costs no memory when nobody asked to see them.
    explicit CLoadLog(bool keepExplained = true) : m_keepExplained(keepExplained) {}

    void OnSkipped(const LoadEntry& entry) override;
    void OnNote(const LoadEntry& entry) override;

    // The lines of --explain: the entries passed over and the notes, in reading order.
    const std::vector<Reported>& Explained() const { return m_explained; }
    // Entries filed with a bank select that MIDI cannot send.
    const std::vector<Reported>& Unsendable() const { return m_unsendable; }
    // How many of the explained entries were passed over (the rest are notes).
    int PassedOver() const { return m_passedOver; }

  private:
    bool m_keepExplained;
    CEntriesSeen m_seen;
    std::vector<Reported> m_explained;
    std::vector<Reported> m_unsendable;
    int m_passedOver = 0;
};

// "FILE: [SECTION] KEY=VALUE: REASON" for an entry of CLoadLog::Explained().
std::string ExplainLine(const Reported& entry, const std::string& shownFile, int codePage);

// The warning text for an entry of CLoadLog::Unsendable().
std::string UnsendableWarning(const Reported& entry, const std::string& shownFile, int codePage);

// "N instrument maps (N banks)" and the like.
std::string DescribeMaps(const CInstMaps& maps, const char* singular, const char* plural);

// The closing line of --explain: files read, maps and banks of each collection, drum sets and
// their named keys, entries passed over.
std::string SummaryLine(int filesRead, int files, const CModuleDef& module, int passedOver);

// The warnings for names that hold a control character (a byte below 0x20: most of them make the
// module file ill-formed XML, and a tab comes back from an attribute as a blank) or that end in
// the first byte of a double-byte character (it takes the closing quote). The module name, the
// folder, and the map, bank and key names are checked, each distinct name once.
std::vector<std::string> NameWarnings(const CModuleDef& module, int codePage);

// A line of an imd file in UTF-8 or UTF-16 that holds characters the code page of the load lacks:
// they are read as '?'.
struct LostLine {
    size_t number;              // counted from 1
    std::string text;           // UTF-8
    std::u32string characters;  // each once, in order
};

// The lines of a file that is read by converting it (a UTF-16 or UTF-8 byte-order mark, or, with
// `detectUtf8`, valid UTF-8 without one) whose characters `codePage` cannot all hold: the first
// `kept` of them, and how many there are. None for a file that is read as it is. Only the lines
// kept are copied, so a file of millions of such lines costs no more memory than a few.
struct LostLines {
    std::vector<LostLine> first;
    size_t count = 0;
};
LostLines LinesLostOnReading(std::string_view bytes, bool detectUtf8, int codePage, size_t kept);

}  // namespace cli
