// What the wizard tells about a load besides its result, in Japanese: each file that could not be
// used and why, and after a load that worked, the entries the loader passed over and the warnings
// (what the command line's --explain and its warnings say).
#pragma once

#include <string>
#include <vector>

#include "imd/load_report.h"
#include "model/module_def.h"

class CIniFile;

// Characters as the wizard names them: 「é」(U+00E9), joined by 、; a control character by its
// number only.
std::wstring ShownCharacters(const std::u32string& characters);

class CLoadNotes : public CLoadObserver {
  public:
    void OnSkipped(const LoadEntry& entry) override;
    void OnNote(const LoadEntry& entry) override;

    // After the load, with the files in list order as the user listed them (`paths`) and as
    // they were read: why each file could not be used, or what is worth knowing about it (no
    // module name, read as UTF-8 without a byte-order mark, lines with characters the code page
    // of the load lacks, read as '?').
    void CheckFiles(const std::vector<std::wstring>& paths,
                    const std::vector<const CIniFile*>& files, bool bLoaded);

    // After a load that worked: names that hold a control character, or that end in the first
    // byte of a double-byte character (it takes the closing quote), each distinct name once. The
    // names are text of `codePage`.
    void CheckNames(const CModuleDef& module, int codePage);

    // The lines under the message of a failed load: every file and why it gave no module.
    const std::vector<std::wstring>& FailedFiles() const { return m_failedFiles; }
    // The lines of the details list: files passed over or worth a warning, then the entries in
    // reading order. Empty when there is nothing to say.
    std::vector<std::wstring> Details() const;
    // The lines of files that lost characters on reading, as the details show them.
    const std::vector<std::wstring>& LostOnReading() const { return m_lostOnReading; }

  private:
    void Add(const LoadEntry& entry);
    // The lines of a converted file with characters the code page lacks.
    void CheckLostOnReading(const std::wstring& path, const CIniFile& file);

    CEntriesSeen m_seen;
    std::vector<std::wstring> m_entries;
    std::vector<std::wstring> m_failedFiles;
    std::vector<std::wstring> m_fileWarnings;
    std::vector<std::wstring> m_lostOnReading;
    std::vector<std::wstring> m_nameWarnings;
};
