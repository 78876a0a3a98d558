#include "imd/ImdLoader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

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

// Whether a bank select value was given but cannot be sent: MIDI data bytes end at 127.
bool Unsendable(uint8_t value) { return value >= 128 && value != 255; }

// Whether two names given for sections name the same one, as the profile reader finds sections:
// trimmed, and without regard to the case of single-byte A-Z.
bool SameSectionName(std::string_view a, std::string_view b) {
    auto trim = [](std::string_view s) {
        auto blank = [](char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; };
        while (!s.empty() && blank(s.front())) s.remove_prefix(1);
        while (!s.empty() && blank(s.back())) s.remove_suffix(1);
        return s;
    };
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    const int codePage = mapweld::AnsiCodePage();
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        if (mapweld::IsLeadByte(codePage, c) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;  // trail bytes never fold
            ++i;
        } else if (fold(c) != fold(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool AlreadyRead(const std::vector<std::string>& sections, const std::string& section) {
    return std::any_of(sections.begin(), sections.end(),
                       [&](const std::string& read) { return SameSectionName(read, section); });
}

// Every report goes through `m_observer`, and only when there is one: without an observer the
// load asks no extra question of the files.
class CImdLoader {
public:
    CImdLoader(CModuleDef& module, CLoadObserver* observer)
        : m_module(module), m_observer(observer) {}

    void ReadFile(const CIniFile& ini) {
        if (m_module.m_strName.empty()) m_module.m_strName = ini.GetString("IMD", "Name", "");
        std::vector<std::string> keys;
        ini.GetKeys("IMD", keys);
        std::vector<std::string> readSections;  // only with an observer
        for (const std::string& key : keys) {
            if (EqualsNoCase(key, "Name")) continue;
            const std::string section = ini.GetString("IMD", key.c_str(), "");
            if (section.empty()) {
                if (m_observer) Report(ini, "IMD", key, section, LoadReason::ImdValueEmpty);
                continue;
            }
            const std::string mapName = ini.GetString(section.c_str(), "Name", "");
            if (mapName.empty()) {
                if (m_observer) {
                    Report(ini, "IMD", key, section,
                           ini.HasSection(section.c_str()) ? LoadReason::MapSectionNameless
                                                           : LoadReason::MapSectionMissing,
                           section);
                }
                continue;
            }
            if (m_observer && AlreadyRead(readSections, section)) {
                Report(ini, "IMD", key, section, LoadReason::MapSectionRepeated, section);
                // Read again as always, but its entries were reported at the first reading.
                CLoadObserver* const observer = std::exchange(m_observer, nullptr);
                ReadMapSection(ini, section, mapName);
                m_observer = observer;
                continue;
            }
            if (m_observer) readSections.push_back(section);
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
            if (fields.size() < 5) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::TooFewFields);
                continue;
            }
            for (std::string& field : fields) TrimField(field);
            const uint8_t msb = ReadBankSelect(fields[1]);
            const uint8_t lsb = ReadBankSelect(fields[2]);
            const auto program = static_cast<uint8_t>(static_cast<unsigned>(ReadInt(fields[3])) & 0xFF);
            if (program > 127) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::ProgramOutOfRange);
                continue;
            }
            const bool instrument = EqualsNoCase(fields[0], "N");
            if (!instrument && !EqualsNoCase(fields[0], "D")) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::TypeUnknown);
                continue;
            }
            if (m_observer && (Unsendable(msb) || Unsendable(lsb)))
                ReportEntry(ini, section, key, LoadReason::BankSelectUnsendable, {}, msb, lsb);
            if (instrument) {
                m_module.m_instMaps.AddBank(mapName, msb, lsb, program, fields[4]);
            } else {
                if (m_observer && !ini.HasSection(fields[4].c_str()))
                    ReportEntry(ini, section, key, LoadReason::DrumKeysMissing, fields[4]);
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
            if (value.empty()) {
                if (m_observer) Report(ini, section, key, value, LoadReason::ToneEmpty);
                continue;
            }
            const int note = ReadInt(key);  // the whole number: 256 is not note 0
            if (note < 0 || note > 127) {
                if (m_observer) Report(ini, section, key, value, LoadReason::NoteOutOfRange);
                continue;
            }
            bank->m_strTone.Set(static_cast<size_t>(note), std::move(value));
        }
    }

    void Report(const CIniFile& ini, std::string_view section, std::string_view key,
                std::string_view value, LoadReason reason, std::string_view named = {},
                int msb = 255, int lsb = 255) {
        const LoadEntry entry{ini.Path(), section, key, value, reason, named, msb, lsb};
        if (reason < LoadReason::MapSectionRepeated) {
            m_observer->OnSkipped(entry);
        } else {
            m_observer->OnNote(entry);
        }
    }

    // A map entry: its value is asked for again, so that the load keeps no copy of it when
    // nobody listens.
    void ReportEntry(const CIniFile& ini, const std::string& section, const std::string& key,
                     LoadReason reason, std::string_view named = {}, int msb = 255, int lsb = 255) {
        const std::string value = ini.GetString(section.c_str(), key.c_str(), "");
        Report(ini, section, key, value, reason, named, msb, lsb);
    }

    CModuleDef& m_module;
    CLoadObserver* m_observer;  // not owned; may be null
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
        if (text[i] == delim[0] && text.compare(i, delim.size(), delim) == 0) {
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

bool LoadImdFiles(const std::vector<const CIniFile*>& files, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer) {
    module.reset();
    module = std::make_unique<CModuleDef>();
    CImdLoader loader(*module, observer);
    for (const CIniFile* ini : files) loader.ReadFile(*ini);
    return !module->m_strName.empty();
}

bool LoadImdFiles(const std::vector<std::string>& paths, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer) {
    module.reset();
    module = std::make_unique<CModuleDef>();
    CImdLoader loader(*module, observer);
    for (const std::string& path : paths) {
        const CIniFile ini(path);  // one file in memory at a time
        loader.ReadFile(ini);
    }
    return !module->m_strName.empty();
}
