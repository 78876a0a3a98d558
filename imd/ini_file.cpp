// CIniFile: the file is read and parsed once, at the first question.
#include "imd/ini_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"

CIniFile::CIniFile(std::string path, mapweld::TextOptions text)
    : m_strPath(std::move(path)), m_text(text) {}

CIniFile::CIniFile(std::string path, std::string&& bytes, mapweld::TextOptions text)
    : m_strPath(std::move(path)),
      m_text(text),
      m_bLoaded(true),
      m_bReadable(true),
      m_data(mapweld::ProfileData::Parse(std::move(bytes), text.codePage, text.UnmarkedReading())) {
}

CIniFile CIniFile::FromBytes(std::string path, std::string bytes, mapweld::TextOptions text) {
    return CIniFile(std::move(path), std::move(bytes), text);
}

// A file that cannot be read (missing, a folder, no access) reads as an empty one.
void CIniFile::Load() const {
    if (m_bLoaded) return;
    m_bLoaded = true;
    std::string bytes;
    if (!mapweld::ReadWholeFile(m_strPath, bytes, m_strError)) return;
    m_bReadable = true;
    m_data =
        mapweld::ProfileData::Parse(std::move(bytes), m_text.codePage, m_text.UnmarkedReading());
}

std::string CIniFile::GetString(const char* section, const char* key,
                                const char* defaultValue) const {
    Load();
    const std::optional<std::string_view> value =
        section && key ? m_data.FindValue(section, key) : std::nullopt;
    if (value) return std::string(*value);  // an empty value is "", not the default
    return defaultValue ? defaultValue : "";
}

void CIniFile::GetKeys(const char* section, std::vector<std::string>& keys) const {
    keys.clear();
    ForEachKey(section, [&keys](std::string_view name) {
        keys.emplace_back(name);
        return true;
    });
}

// The key scan stops at an empty name: that is how the platform's key list is read, so the
// keys after an "=value" line are not seen.
void CIniFile::ForEachKey(const char* section,
                          const std::function<bool(std::string_view)>& visit) const {
    Load();
    if (!section) return;
    m_data.ForEachKeyName(section,
                          [&visit](std::string_view name) { return !name.empty() && visit(name); });
}

bool CIniFile::HasSection(const char* section) const {
    Load();
    return section && m_data.HasSection(section);
}

mapweld::TextForm CIniFile::Form() const {
    Load();
    return m_data.Form();
}

bool CIniFile::Readable() const {
    Load();
    return m_bReadable;
}

const std::string& CIniFile::ReadError() const {
    Load();
    return m_strError;
}
