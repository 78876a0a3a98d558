#include "imd/ImdLoader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "imd/IniFile.h"
#include "platform/codepage.h"

namespace {

// The fixed keywords of the format compare without regard to the case of A-Z; a double-byte
// character never equals one of them.
bool EqualsNoCase(const std::string& text, const char* keyword) {
    size_t i = 0;
    for (; keyword[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(keyword[i]);
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return i == text.size();
}

bool IsFieldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Trims the single-byte white space of a field, first at the start, then at the end. No trail
// byte of a double-byte character is below 0x40, so a double-byte character is never cut.
void TrimField(std::string& field) {
    size_t start = 0;
    while (start < field.size() && IsFieldSpace(field[start])) ++start;
    field.erase(0, start);
    size_t end = field.size();
    while (end > 0 && IsFieldSpace(field[end - 1])) --end;
    field.erase(end);
}

// Reads a number the way atoi does: leading white space, an optional sign, then decimal digits up
// to the first other character; no digits read as 0. atoi leaves overflow undefined; we saturate
// at INT_MIN and INT_MAX, as current Windows runtimes do.
int ReadInt(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A bank select field: "-" (exactly, after trimming) is none, else the low 8 bits of the number.
uint8_t ReadBankSelect(const std::string& field) {
    if (field == "-") return 255;
    return static_cast<uint8_t>(static_cast<unsigned>(ReadInt(field)) & 0xFF);
}

class CImdLoader {
public:
    explicit CImdLoader(CModuleDef& module) : m_module(module) {}

    void ReadFile(const CIniFile& ini) {
        if (m_module.m_strName.empty()) m_module.m_strName = ini.GetString("IMD", "Name", "");
        std::vector<std::string> keys;
        ini.GetKeys("IMD", keys);
        for (const std::string& key : keys) {
            if (EqualsNoCase(key, "Name")) continue;
            const std::string section = ini.GetString("IMD", key.c_str(), "");
            if (section.empty()) continue;
            const std::string mapName = ini.GetString(section.c_str(), "Name", "");
            if (mapName.empty()) continue;
            ReadMapSection(ini, section, mapName);
        }
    }

private:
    void ReadMapSection(const CIniFile& ini, const std::string& section,
                        const std::string& mapName) {
        std::vector<std::string> keys;
        ini.GetKeys(section.c_str(), keys);
        std::vector<std::string> fields;
        for (const std::string& key : keys) {
            if (EqualsNoCase(key, "Name")) continue;
            fields.clear();
            SplitString(fields, ini.GetString(section.c_str(), key.c_str(), ""), ",");
            if (fields.size() < 5) continue;
            for (std::string& field : fields) TrimField(field);
            const uint8_t msb = ReadBankSelect(fields[1]);
            const uint8_t lsb = ReadBankSelect(fields[2]);
            const auto program = static_cast<uint8_t>(static_cast<unsigned>(ReadInt(fields[3])) & 0xFF);
            if (program > 127) continue;
            if (EqualsNoCase(fields[0], "N")) {
                m_module.m_instMaps.AddBank(mapName, msb, lsb, program, fields[4]);
            } else if (EqualsNoCase(fields[0], "D")) {
                CBank* bank = m_module.m_drumMaps.AddBank(mapName, msb, lsb, program, fields[4]);
                ReadDrumKeys(ini, bank, fields[4]);
            }
        }
    }

    void ReadDrumKeys(const CIniFile& ini, CBank* bank, const std::string& section) {
        bank->m_strName = ini.GetString(section.c_str(), "Name", "");
        std::vector<std::string> keys;
        ini.GetKeys(section.c_str(), keys);
        for (const std::string& key : keys) {
            if (EqualsNoCase(key, "Name")) continue;
            std::string value = ini.GetString(section.c_str(), key.c_str(), "");
            if (value.empty()) continue;
            const int note = ReadInt(key);  // the whole number: 256 is not note 0
            if (note < 0 || note > 127) continue;
            bank->m_strTone.Set(static_cast<size_t>(note), std::move(value));
        }
    }

    CModuleDef& m_module;
};

}  // namespace

void SplitString(std::vector<std::string>& out, std::string text, const char* delimiter) {
    const std::string_view delim(delimiter);
    if (delim.empty()) {  // outside the contract; one piece rather than an endless loop
        out.push_back(std::move(text));
        return;
    }
    const int codePage = mapweld::AnsiCodePage();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, delim.size(), delim) == 0) {
            out.push_back(text.substr(start, i - start));
            i += delim.size();
            start = i;
        } else if (mapweld::IsLeadByte(codePage, static_cast<unsigned char>(text[i])) &&
                   i + 1 < text.size()) {
            i += 2;  // a match never starts on a trail byte
        } else {
            ++i;
        }
    }
    out.push_back(text.substr(start));
}

bool LoadImdFiles(const std::vector<const CIniFile*>& files, std::unique_ptr<CModuleDef>& module) {
    module.reset();
    module = std::make_unique<CModuleDef>();
    CImdLoader loader(*module);
    for (const CIniFile* ini : files) loader.ReadFile(*ini);
    return !module->m_strName.empty();
}

bool LoadImdFiles(const std::vector<std::string>& paths, std::unique_ptr<CModuleDef>& module) {
    module.reset();
    module = std::make_unique<CModuleDef>();
    CImdLoader loader(*module);
    for (const std::string& path : paths) {
        const CIniFile ini(path);  // one file in memory at a time
        loader.ReadFile(ini);
    }
    return !module->m_strName.empty();
}
