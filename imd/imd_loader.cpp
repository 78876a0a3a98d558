#include "imd/imd_loader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "imd/ini_file.h"
#include "imd/profile_data.h"
#include "platform/codepage.h"

namespace {

// The fixed keywords of the format compare without regard to the case of A-Z; a double-byte
// character never equals one of them.
bool EqualsNoCase(const std::string& text, const char* keyword) {
    return mapweld::EqualsIgnoringAsciiCase(text, keyword);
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

uint64_t Hash(const std::string& text) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return h;
}

bool AlreadyRead(const std::vector<std::string>& sections, const std::string& section,
                 int codePage) {
    return std::any_of(sections.begin(), sections.end(), [&](const std::string& read) {
        return mapweld::SameProfileName(read, section, codePage);
    });
}

// Every report goes through `m_observer`, and only when there is one: without an observer the
// load asks no extra question of the files.
class CImdLoader {
  private:
    // What the loader counts of a module as it files it.
    static constexpr uint64_t kBankLine = LoadBudget::kBankLine;
    static constexpr uint64_t kToneLine = LoadBudget::kToneLine;
    static constexpr uint64_t kOpenBankLines = LoadBudget::kOpenBankLines;

    struct Kit {
        std::string section;
        CDrumKit* kit;
        uint64_t toneBytes = 0;  // what its key names add to each bank of the kit
        size_t banks = 0;
    };
    struct Filed {
        const CBank* bank;
        CPC* slot;
        Kit* kit;  // for a drum set
    };
    struct Listing {
        size_t times = 0;          // listings in [IMD] (at least; exact once counted)
        size_t count = 0;          // listings read
        bool read = false;         // read once: `bytes` and `filed` are known
        uint64_t bytes = 0;        // what one reading adds
        std::vector<Filed> filed;  // the banks of the first reading, when listed again
    };

  public:
    // The budget is the load's, shared with the readers of its other files.
    CImdLoader(CModuleDef& module, CLoadObserver* observer, LoadBudget& budget)
        : m_module(module), m_observer(observer), m_budget(budget) {}

    void ReadFile(const CIniFile& ini) {
        m_kits.clear();  // a kit is shared within the file that holds its section
        if (m_module.m_strName.empty()) m_module.m_strName = ini.GetString("IMD", "Name", "");
        std::vector<std::string> keys;
        ini.GetKeys("IMD", keys);
        // How often each section is listed, so that a listing that would multiply the module
        // past the limit stops the load before its banks are filed: counted by a hash of the
        // name (a file may list a million sections), checked exactly before the load stops.
        std::vector<uint64_t> listed;
        for (const std::string& key : keys) {
            if (!EqualsNoCase(key, "Name"))
                listed.push_back(Hash(ini.GetString("IMD", key.c_str(), "")));
        }
        std::sort(listed.begin(), listed.end());
        const auto listedTimes = [&](const std::string& section) {
            const auto range = std::equal_range(listed.begin(), listed.end(), Hash(section));
            return static_cast<size_t>(range.second - range.first);
        };
        std::unordered_map<std::string, Listing> listings;  // the sections read
        std::vector<std::string> readSections;              // only with an observer
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string& key = keys[k];
            if (m_budget.stopped) return;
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
            Listing& listing = listings[section];
            if (!listing.read) listing.times = listedTimes(section);
            size_t left = listing.times - listing.count;  // this listing and those to come
            if (listing.read && m_budget.size + listing.bytes * left > m_budget.limit) {
                size_t exact = 1;
                for (size_t later = k + 1; later < keys.size(); ++later) {
                    if (!EqualsNoCase(keys[later], "Name") &&
                        ini.GetString("IMD", keys[later].c_str(), "") == section)
                        ++exact;
                }
                listing.times = listing.count + exact;
                left = exact;
            }
            if (listing.read && m_budget.size + listing.bytes * left > m_budget.limit) {
                Stop("[IMD] of " + ini.Path() + " lists section [" + section + "] " +
                     std::to_string(listing.times) +
                     " times, and each listing files its entries again");
                return;
            }
            const uint64_t before = m_budget.size;
            // A section read before (in any spelling) has its entries reported at the first
            // reading only.
            CLoadObserver* const observer = m_observer;
            if (m_observer && AlreadyRead(readSections, section, ini.CodePage())) {
                Report(ini, "IMD", key, section, LoadReason::MapSectionRepeated, section);
                m_observer = nullptr;
            } else if (m_observer) {
                readSections.push_back(section);
            }
            if (listing.read) {
                // The same section gives the same entries: they are filed again as read the first
                // time.
                Refile(listing.filed);
            } else {
                ReadMapSection(ini, section, mapName, left > 1 ? &listing.filed : nullptr);
            }
            m_observer = observer;
            listing.read = true;
            listing.bytes = std::max(listing.bytes, m_budget.size - before);
            ++listing.count;
        }
    }

  private:
    // Files the entries of a map section; `filed`, if given, receives them to be filed again.
    void ReadMapSection(const CIniFile& ini, const std::string& section, const std::string& mapName,
                        std::vector<Filed>* filed) {
        // A map section may have hundreds of thousands of keys: they are visited, not copied.
        std::vector<std::string> fields;
        std::string key;
        ini.ForEachKey(section.c_str(), [&](std::string_view name) {
            key.assign(name);
            if (EqualsNoCase(key, "Name")) return true;
            fields.clear();
            SplitString(fields, ini.GetString(section.c_str(), key.c_str(), ""), ",",
                        ini.CodePage());
            if (fields.size() < 5) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::TooFewFields);
                return true;
            }
            for (std::string& field : fields) TrimField(field);
            const uint8_t msb = ReadBankSelect(fields[1]);
            const uint8_t lsb = ReadBankSelect(fields[2]);
            const auto program =
                static_cast<uint8_t>(static_cast<unsigned>(ReadInt(fields[3])) & 0xFF);
            if (program > 127) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::ProgramOutOfRange);
                return true;
            }
            const bool instrument = EqualsNoCase(fields[0], "N");
            if (!instrument && !EqualsNoCase(fields[0], "D")) {
                if (m_observer) ReportEntry(ini, section, key, LoadReason::TypeUnknown);
                return true;
            }
            if (m_observer && (Unsendable(msb) || Unsendable(lsb)))
                ReportEntry(ini, section, key, LoadReason::BankSelectUnsendable, {}, msb, lsb);
            if (instrument) {
                CBank* bank = m_module.m_instMaps.AddBank(mapName, msb, lsb, program, fields[4]);
                if (filed)
                    filed->push_back(
                        {bank, &m_module.m_instMaps.GetMap(mapName)->m_pc[program], nullptr});
                Grow(kBankLine + fields[4].size(), nullptr);
            } else {
                if (m_observer && !ini.HasSection(fields[4].c_str()))
                    ReportEntry(ini, section, key, LoadReason::DrumKeysMissing, fields[4]);
                CBank* bank = m_module.m_drumMaps.AddBank(mapName, msb, lsb, program, fields[4]);
                Kit& kit = ReadDrumKeys(ini, bank, fields[4]);
                if (filed)
                    filed->push_back(
                        {bank, &m_module.m_drumMaps.GetMap(mapName)->m_pc[program], &kit});
                Grow(kBankLine + bank->m_strName.size() + kit.toneBytes, &kit);
            }
            return !m_budget.stopped;
        });
    }

    // Files copies of banks filed before, in the same order: their names are shared.
    void Refile(const std::vector<Filed>& filed) {
        for (const Filed& entry : filed) {
            CInstMaps& maps = entry.kit ? m_module.m_drumMaps : m_module.m_instMaps;
            maps.AddCopy(*entry.bank, *entry.slot);
            if (entry.kit) ++entry.kit->banks;
            Grow(kBankLine + entry.bank->m_strName.size() + (entry.kit ? entry.kit->toneBytes : 0),
                 entry.kit);
            if (m_budget.stopped) return;
        }
    }

    // A drum key section is read once per file: the banks that name it share its kit.
    Kit& ReadDrumKeys(const CIniFile& ini, CBank* bank, const std::string& section) {
        auto found = m_kits.find(section);
        if (found == m_kits.end()) {
            Kit kit{section,
                    m_module.m_drumMaps.AddKit(ini.GetString(section.c_str(), "Name", ""))};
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
                m_module.m_drumMaps.SetTone(kit.kit, static_cast<size_t>(note), value);
            }
            for (const CName& tone : kit.kit->m_keyNames) {
                if (!tone.empty()) kit.toneBytes += kToneLine + tone.size();
            }
            if (kit.toneBytes > 0) kit.toneBytes += kOpenBankLines;
            found = m_kits.emplace(section, std::move(kit)).first;
        }
        CInstMaps::UseKit(bank, found->second.kit);
        ++found->second.banks;
        return found->second;
    }

    // The module's lists grow by at least `bytes` with a bank just filed (of `kit`, if a drum
    // set); past the limit the load stops.
    void Grow(uint64_t bytes, const Kit* kit) {
        m_budget.size += bytes;
        if (m_budget.size <= m_budget.limit || m_budget.stopped) return;
        if (kit && kit->banks > 1 && kit->toneBytes > 0) {
            Stop("drum key section [" + kit->section + "] is named by " +
                 std::to_string(kit->banks) + " D entries, and each writes its key names again");
        } else {
            Stop("its maps pass the limit");
        }
    }

    void Stop(const std::string& cause) { m_budget.Stop(cause); }

    void Report(const CIniFile& ini, std::string_view section, std::string_view key,
                std::string_view value, LoadReason reason, std::string_view named = {},
                int msb = 255, int lsb = 255) {
        const LoadEntry entry{ini.Path(), section, key, value, reason, named, msb, lsb};
        if (IsPassedOver(reason)) {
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
    LoadBudget& m_budget;
    std::unordered_map<std::string, Kit> m_kits;  // by the section name a D entry gives
};

}  // namespace

void SplitString(std::vector<std::string>& out, std::string text, const char* delimiter,
                 int codePage) {
    const std::string_view delim(delimiter);
    if (delim.empty()) {  // outside the contract; one piece rather than an endless loop
        out.push_back(std::move(text));
        return;
    }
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

namespace {

// Loads `count` files in order into a new module; `open(i)` gives the CIniFile of file i, and
// the files after a stop are never opened.
template <class Open>
bool LoadEach(size_t count, Open open, std::unique_ptr<CModuleDef>& module, CLoadObserver* observer,
              std::string* tooLarge, uint64_t limit) {
    module.reset();
    module = std::make_unique<CModuleDef>();
    LoadBudget budget(limit);
    for (size_t i = 0; i < count && !budget.stopped; ++i)
        LoadImdFile(open(i), *module, observer, budget);
    if (budget.stopped && tooLarge) *tooLarge = budget.cause;
    return !budget.stopped && !module->m_strName.empty();
}

}  // namespace

void LoadImdFile(const CIniFile& ini, CModuleDef& module, CLoadObserver* observer,
                 LoadBudget& budget) {
    if (budget.stopped) return;
    CImdLoader(module, observer, budget).ReadFile(ini);
}

bool LoadImdFiles(const std::vector<const CIniFile*>& files, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer, std::string* tooLarge, uint64_t limit) {
    return LoadEach(
        files.size(), [&files](size_t i) -> const CIniFile& { return *files[i]; }, module, observer,
        tooLarge, limit);
}

bool LoadImdFiles(const std::vector<std::string>& paths, const mapweld::TextOptions& text,
                  std::unique_ptr<CModuleDef>& module, CLoadObserver* observer,
                  std::string* tooLarge, uint64_t limit) {
    // One file in memory at a time: each is read as the loader comes to it.
    return LoadEach(
        paths.size(), [&](size_t i) { return CIniFile(paths[i], text); }, module, observer,
        tooLarge, limit);
}

bool LoadImdFiles(size_t count, const std::function<const CIniFile&(size_t)>& open,
                  std::unique_ptr<CModuleDef>& module, CLoadObserver* observer,
                  std::string* tooLarge, uint64_t limit) {
    return LoadEach(count, open, module, observer, tooLarge, limit);
}
