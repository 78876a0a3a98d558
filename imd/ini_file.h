// Read-only access to one profile file by path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imd/profile_data.h"

class CIniFile {
  public:
    // Keeps the path; the file is read once, at the first question, as `text` says, and every
    // later question is answered from that reading.
    CIniFile(std::string path, mapweld::TextOptions text);

    // A reader over bytes already in memory; `path` only names it.
    static CIniFile FromBytes(std::string path, std::string bytes,
                              mapweld::TextOptions text = mapweld::TextOptions());

    // The value of the key, or `defaultValue` when the file, the section or the key is missing.
    // Values of any length come back whole.
    std::string GetString(const char* section, const char* key, const char* defaultValue) const;

    // Fills `keys` with the key names of the section, in file order. The list ends at the first
    // empty name, as the platform's key list is read. A missing file or section gives no keys.
    void GetKeys(const char* section, std::vector<std::string>& keys) const;
    // The same names handed one by one to `visit` without copying them (valid while the reader
    // lives); `visit` returns false to stop.
    void ForEachKey(const char* section, const std::function<bool(std::string_view)>& visit) const;

    // Whether the file has a section of that name (found as GetString finds it), even an empty
    // one.
    bool HasSection(const char* section) const;

    const std::string& Path() const { return m_strPath; }
    // How the file is read; its text is held, and its answers given, in the code page.
    const mapweld::TextOptions& Text() const { return m_text; }
    int CodePage() const { return m_text.codePage; }
    // How the file's text was read: in the code page, or converted from UTF-8 or UTF-16.
    mapweld::TextForm Form() const;
    // Whether the file could be read, and the system's reason when it could not.
    bool Readable() const;
    const std::string& ReadError() const;

  private:
    CIniFile(std::string path, std::string&& bytes, mapweld::TextOptions text);  // already read
    void Load() const;

    std::string m_strPath;
    mapweld::TextOptions m_text;
    mutable bool m_bLoaded = false;
    mutable bool m_bReadable = false;
    mutable std::string m_strError;
    mutable mapweld::ProfileData m_data;
};
