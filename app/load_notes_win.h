// What the wizard tells about a load besides its result, in Japanese: each file that could not be
// used and why, and after a load that worked, the entries the loader passed over and the warnings
// (what the command line's --explain and its warnings say).
#pragma once

#include <string>
#include <vector>

#include "convert/conversion.h"
#include "imd/load_report.h"
#include "model/module_def.h"

// Characters as the wizard names them: 「é」(U+00E9), joined by 、; a control character by its
// number only.
std::wstring ShownCharacters(const std::u32string& characters);

class CLoadNotes {
  public:
    // After the load, with the files in list order as the user listed them (`paths`) and what
    // the conversion found: why each file could not be used, or what is worth knowing about it
    // (given more than once, no module name, read as UTF-8 without a byte-order mark, lines with
    // characters the code page of the load lacks, read as '?'), the entries the loader passed
    // over or noted, and after a load that worked, the names that hold a control character, end
    // in the first byte of a double-byte character (it takes the closing quote) or hold a list
    // placeholder.
    void Take(const std::vector<std::wstring>& paths, const mapweld::ConversionResult& conversion,
              bool bLoaded);

    // The lines under the message of a failed load: every file and why it gave no module.
    const std::vector<std::wstring>& FailedFiles() const { return m_failedFiles; }
    // The lines of the details list: files passed over or worth a warning, then the entries in
    // reading order. Empty when there is nothing to say.
    std::vector<std::wstring> Details() const;
    // The lines of files that lost characters on reading, as the details show them.
    const std::vector<std::wstring>& LostOnReading() const { return m_lostOnReading; }

  private:
    // Why a MIDNAM file's XML could not be read: where it broke and why, or the encoding.
    static std::wstring XmlUnreadableWhy(const mapweld::Finding& found,
                                         const mapweld::ConversionResult& conversion);
    // The definitions of a file that were all converted since none was chosen, named.
    static std::wstring EveryDefinitionConverted(const mapweld::Finding& found,
                                                 const mapweld::ConversionResult& conversion);
    // Why a file could not be read, as the wizard says it.
    static std::wstring UnreadableWhy(const std::wstring& path, const std::string& reason);
    void AddNameWarnings(const mapweld::Finding& faulty);
    // A name that holds a list placeholder (FindingKind::PlaceholderInName).
    void AddPlaceholderWarning(const mapweld::Finding& found);

    std::vector<std::wstring> m_entries;
    std::vector<std::wstring> m_failedFiles;
    std::vector<std::wstring> m_fileWarnings;
    std::vector<std::wstring> m_lostOnReading;
    std::vector<std::wstring> m_nameWarnings;
};
