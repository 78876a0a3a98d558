#include "ins/ins_loader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/codepage.h"

namespace mapweld {

namespace {

constexpr int kAny = -1;  // "*" in a bank or program
constexpr int kMaxBank = 16383;
constexpr int kMaxProgram = 127;
constexpr uint32_t kNoList = CInsFile::npos;  // names nothing
// A BasedOn chain is followed this far at most: no real file comes near it, and a resolution
// stays bounded in a file made to be slow.
constexpr size_t kMaxChain = 10000;

using Line = CInsFile::Line;
using List = CInsFile::List;

// A number of decimal digits only, at most `max`; false for anything else.
bool ReadNumber(std::string_view text, int max, int& value) {
    if (text.empty() || text.size() > 6) return false;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > max) return false;
    value = number;
    return true;
}

// A bank or program of a key: "*", or a number of 0 to `max`.
bool ReadSpec(std::string_view text, int max, int& value) {
    if (text == "*") {
        value = kAny;
        return true;
    }
    return ReadNumber(text, max, value);
}

bool IsBuiltIn(std::string_view name) { return name == "0..127" || name == "1..128"; }

bool Is(std::string_view text, const char* keyword) {
    return EqualsIgnoringAsciiCase(text, keyword);
}

// A bank and a program (each possibly kAny) as one key of the Key and Drum rules.
uint32_t RuleCode(int bank, int program) {
    return static_cast<uint32_t>(bank + 1) * 129 + static_cast<uint32_t>(program + 1);
}

// A list with its BasedOn chain applied: the programs or keys it names, ascending.
struct Resolved {
    std::vector<std::pair<uint8_t, std::string_view>> named;
    uint64_t toneBytes = 0;  // what its names add to a drum bank that takes them
};

class CInsLoader {
  public:
    explicit CInsLoader(const CInsFile& file) : m_file(file) {
        for (size_t p = 0; p < kInsParts; ++p) {
            const size_t lists = file.Lists(static_cast<InsPart>(p)).size();
            m_resolved[p].resize(lists);
            m_reported[p].assign(lists, false);
            m_marks[p].assign(lists, 0);
        }
    }

    struct PatchLine {
        int bank;
        uint32_t list;  // kNoList: names nothing
        Line line;
        bool removed;
    };
    struct Rule {
        uint32_t value;  // the note list of a Key rule; 0 or 1 for a Drum rule
        Line line;
    };
    struct Rules {
        std::string_view name;
        std::vector<PatchLine> patches;  // in the order of their first lines
        std::unordered_map<int, size_t> patchAt;
        std::unordered_map<uint32_t, Rule> keys;
        std::unordered_map<uint32_t, Rule> drums;
        int method = 0;
    };

    // The rules of definition `def`; what is passed over is reported to `observer`, if given.
    Rules ReadRules(uint32_t def, CLoadObserver* observer) {
        m_observer = observer;
        const List& definition = m_file.Lists(InsPart::InstrumentDefinitions)[def];
        Rules rules;
        rules.name = definition.name;
        m_section = definition.name;
        std::vector<std::pair<uint32_t, Line>> bankRules;  // Key and Drum lines of a bank
        for (size_t i = 0; i < definition.size(); ++i) {
            const Line line = definition[i];
            if (!line.hasValue) {
                Report(line, LoadReason::DefinitionLineUnread);
                continue;
            }
            const std::string_view key = line.key;
            if (Is(key, "BankSelMethod")) {
                if (!ReadNumber(line.value, 3, rules.method)) {
                    rules.method = 0;
                    Report(line, LoadReason::BankSelMethodUnknown);
                }
                continue;
            }
            // Controller names and the like are not part of a module.
            if (Is(key, "Control") || Is(key, "RPN") || Is(key, "NRPN") ||
                Is(key, "UsesNotesAsControllers"))
                continue;
            const size_t open = key.find('[');
            if (open == std::string_view::npos || key.back() != ']') {
                Report(line, LoadReason::DefinitionLineUnread);
                continue;
            }
            const std::string_view kind = key.substr(0, open);
            std::string_view args = key.substr(open + 1, key.size() - open - 2);
            if (Is(kind, "Patch")) {
                int bank = 0;
                if (!ReadSpec(Trimmed(args), kMaxBank, bank)) {
                    Report(line, LoadReason::BankOutOfRange);
                    continue;
                }
                AddPatchLine(rules, bank, line);
                continue;
            }
            const bool isKey = Is(kind, "Key");
            if (!isKey && !Is(kind, "Drum")) {
                Report(line, LoadReason::DefinitionLineUnread);
                continue;
            }
            const size_t comma = args.find(',');
            int bank = 0;
            int program = 0;
            if (comma == std::string_view::npos) {
                Report(line, LoadReason::DefinitionLineUnread);
                continue;
            }
            if (!ReadSpec(Trimmed(args.substr(0, comma)), kMaxBank, bank)) {
                Report(line, LoadReason::BankOutOfRange);
                continue;
            }
            if (!ReadSpec(Trimmed(args.substr(comma + 1)), kMaxProgram, program)) {
                Report(line, LoadReason::ProgramOutOfRange);
                continue;
            }
            const uint32_t code = RuleCode(bank, program);
            if (isKey) {
                if (line.value.empty()) {
                    rules.keys.erase(code);
                    continue;
                }
                const uint32_t list = NamedList(InsPart::NoteNames, line);
                rules.keys[code] = {list, line};
            } else {
                int flag = 0;
                if (!ReadNumber(line.value, 1, flag)) {
                    Report(line, LoadReason::DrumFlagUnread);
                    continue;
                }
                rules.drums[code] = {static_cast<uint32_t>(flag), line};
            }
            if (bank != kAny) bankRules.emplace_back(code, line);
        }
        // A Key or Drum rule of a bank that no Patch[] line gives has no bank to apply to.
        for (const auto& [code, line] : bankRules) {
            const int bank = static_cast<int>(code / 129) - 1;
            if (rules.patchAt.count(bank) == 0) Report(line, LoadReason::NoListForBank);
        }
        m_observer = nullptr;
        return rules;
    }

    // Calls `visit(patchLine, program, name, drum, noteList)` for every bank the rules give, in
    // the order of the Patch[] lines, each line's programs ascending.
    template <class Visit>
    void Walk(const Rules& rules, Visit visit) {
        for (const PatchLine& patch : rules.patches) {
            if (patch.removed || patch.list == kNoList) continue;
            const Resolved& resolved = Resolve(InsPart::PatchNames, patch.list);
            for (const auto& [program, name] : resolved.named) {
                const Rule* drum = Find(rules.drums, patch.bank, program);
                const bool isDrum = drum && drum->value == 1;
                const Rule* keys = isDrum ? Find(rules.keys, patch.bank, program) : nullptr;
                visit(patch, program, name, isDrum, keys ? keys->value : kNoList);
            }
        }
    }

    // What the rules would file, the bytes counted as the load counts them (the maps' apart).
    InsDefinition Count(const Rules& rules, uint64_t* bytes = nullptr,
                        uint64_t* mapBytes = nullptr) {
        InsDefinition counted;
        counted.name = std::string(rules.name);
        uint64_t total = 0;
        Walk(rules,
             [&](const PatchLine&, uint8_t, std::string_view name, bool drum, uint32_t notes) {
                 ++(drum ? counted.kits : counted.patches);
                 total += LoadBudget::kBankLine + name.size();
                 if (drum && notes != kNoList)
                     total += Resolve(InsPart::NoteNames, notes).toneBytes;
             });
        if (bytes) *bytes = total;
        if (mapBytes)
            *mapBytes = LoadBudget::kMapBytes *
                        ((counted.patches > 0 ? 1 : 0) + (counted.kits > 0 ? 1 : 0));
        return counted;
    }

    // Files the banks of the rules into the module; returns how many.
    size_t File(const Rules& rules, CModuleDef& module, LoadBudget& budget) {
        CInstMap* maps[2] = {nullptr, nullptr};  // the instrument map and the drum-set map
        size_t filed = 0;
        Walk(rules, [&](const PatchLine& patch, uint8_t program, std::string_view name, bool drum,
                        uint32_t notes) {
            CInstMaps& collection = drum ? module.m_drumMaps : module.m_instMaps;
            CInstMap*& map = maps[drum ? 1 : 0];
            if (!map) {
                const int before = collection.GetSize();
                map = collection.GetMap(rules.name);
                if (collection.GetSize() != before) budget.size += LoadBudget::kMapBytes;
            }
            uint8_t msb = 255;
            uint8_t lsb = 255;
            if (patch.bank != kAny) {
                if (rules.method == 0 || rules.method == 1)
                    msb = static_cast<uint8_t>(patch.bank / 128);
                if (rules.method == 0 || rules.method == 2)
                    lsb = static_cast<uint8_t>(patch.bank % 128);
            }
            // Every bank of one patch shares the name bytes of the first: a list named by many
            // Patch[] lines takes the memory of its banks, not of its names again.
            CBank* none = nullptr;
            CBank*& first = m_uses[patch.list] > 1
                                ? m_first[drum ? 1 : 0][(uint64_t(patch.list) << 8) | program]
                                : none;
            CBank* bank = nullptr;
            if (first) {
                bank = collection.AddCopy(*first, map->m_pc[program]);
                bank->m_msb = msb;
                bank->m_lsb = lsb;
            } else {
                bank = first = collection.AddBankTo(*map, msb, lsb, program, name);
            }
            uint64_t bytes = LoadBudget::kBankLine + name.size();
            if (drum) {
                const CDrumKit* kit = Kit(module, notes);
                CInstMaps::ShareKeyNames(bank, kit);
                if (kit) bytes += Resolve(InsPart::NoteNames, notes).toneBytes;
            }
            budget.size += bytes;
            ++filed;
        });
        return filed;
    }

    // Counts how many Patch[] lines of the rules name each patch list: the banks of a list named
    // more than once share their names, and a stop names the list named most.
    void CountListUses(const Rules& rules) {
        for (const PatchLine& patch : rules.patches) {
            if (!patch.removed && patch.list != kNoList) ++m_uses[patch.list];
        }
    }
    const std::unordered_map<uint32_t, size_t>& ListUses() const { return m_uses; }

    std::string_view ListName(InsPart part, uint32_t list) const {
        return m_file.Lists(part)[list].name;
    }

  private:
    static std::string_view Trimmed(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    // The most specific rule of [B,P], [B,*], [*,P] and [*,*].
    static const Rule* Find(const std::unordered_map<uint32_t, Rule>& rules, int bank,
                            int program) {
        if (rules.empty()) return nullptr;
        for (const uint32_t code : {RuleCode(bank, program), RuleCode(bank, kAny),
                                    RuleCode(kAny, program), RuleCode(kAny, kAny)}) {
            const auto found = rules.find(code);
            if (found != rules.end()) return &found->second;
        }
        return nullptr;
    }

    // A later Patch[B] line takes the place of the earlier one; an empty value removes it.
    void AddPatchLine(Rules& rules, int bank, const Line& line) {
        const auto at = rules.patchAt.find(bank);
        if (line.value.empty()) {
            if (at != rules.patchAt.end()) {
                rules.patches[at->second].removed = true;
                rules.patchAt.erase(at);
            }
            return;
        }
        const uint32_t list = NamedList(InsPart::PatchNames, line);
        if (at == rules.patchAt.end()) {
            rules.patchAt.emplace(bank, rules.patches.size());
            rules.patches.push_back({bank, list, line, false});
            return;
        }
        PatchLine& earlier = rules.patches[at->second];
        Report(earlier.line, LoadReason::PatchLineReplaced);
        earlier.list = list;
        earlier.line = line;
    }

    // The list a line's value names in the part; kNoList for a built-in list and for one the file
    // does not have (which is reported). The list's own problems are reported with it, once.
    uint32_t NamedList(InsPart part, const Line& line) {
        const uint32_t list = m_file.Find(part, line.value);
        if (list == CInsFile::npos) {
            if (!IsBuiltIn(line.value)) Report(line, LoadReason::ListMissing, line.value);
            return kNoList;
        }
        if (m_observer) ReportList(part, list);
        return list;
    }

    // The list with its chain applied, worked out once. The chain is walked from the list
    // towards its bases, each line back to front: the first word on a number is the one that
    // stands, and the walk stops once all 128 are known.
    const Resolved& Resolve(InsPart part, uint32_t list) {
        const size_t p = static_cast<size_t>(part);
        std::unique_ptr<Resolved>& memo = m_resolved[p][list];
        if (memo) return *memo;
        const std::vector<List>& lists = m_file.Lists(part);
        std::array<bool, 128> decided{};
        std::array<std::string_view, 128> names{};
        size_t left = 128;
        const uint32_t mark = ++m_mark;
        uint32_t at = list;
        for (size_t depth = 0; at != kNoList && left > 0 && depth < kMaxChain; ++depth) {
            if (m_marks[p][at] == mark) break;  // a cycle: it stops where it closes
            m_marks[p][at] = mark;
            if (at != list && m_resolved[p][at]) {
                for (const auto& [number, name] : m_resolved[p][at]->named) {
                    if (!decided[number]) names[number] = name;
                }
                break;
            }
            const List& lines = lists[at];
            std::optional<std::string_view> basedOn;
            for (size_t i = lines.size(); i-- > 0;) {
                const Line line = lines[i];
                if (!line.hasValue) continue;
                int number = 0;
                if (!basedOn && Is(line.key, "BasedOn")) {
                    basedOn = line.value;
                } else if (ReadNumber(line.key, 127, number) && !decided[number]) {
                    decided[number] = true;
                    names[number] = line.value;
                    --left;
                }
            }
            at = basedOn && !basedOn->empty() ? m_file.Find(part, *basedOn) : kNoList;
        }
        memo = std::make_unique<Resolved>();
        for (size_t n = 0; n < 128; ++n) {
            if (names[n].empty()) continue;
            memo->named.emplace_back(static_cast<uint8_t>(n), names[n]);
            memo->toneBytes += LoadBudget::kToneLine + names[n].size();
        }
        if (memo->toneBytes > 0) memo->toneBytes += LoadBudget::kOpenBankLines;
        return *memo;
    }

    // Reports what is passed over in a list and in the lists of its chain, each list once.
    void ReportList(InsPart part, uint32_t list) {
        const size_t p = static_cast<size_t>(part);
        const std::vector<List>& lists = m_file.Lists(part);
        const std::string_view section = m_section;
        const uint32_t mark = ++m_mark;
        for (size_t depth = 0; list != kNoList && depth < kMaxChain; ++depth) {
            if (m_reported[p][list]) break;
            m_reported[p][list] = true;
            m_marks[p][list] = mark;
            m_section = lists[list].name;
            std::optional<Line> basedOn;
            std::array<bool, 128> seen{};
            const List& lines = lists[list];
            for (size_t i = 0; i < lines.size(); ++i) {
                const Line line = lines[i];
                if (!line.hasValue) {
                    Report(line, LoadReason::ListLineUnread);
                    continue;
                }
                if (Is(line.key, "BasedOn")) {
                    basedOn = line;
                    continue;
                }
                int number = 0;
                if (!ReadNumber(line.key, 127, number)) {
                    const bool isNumber = ReadNumber(line.key, 999999, number);
                    Report(line, !isNumber                     ? LoadReason::ListLineUnread
                                 : part == InsPart::PatchNames ? LoadReason::ProgramOutOfRange
                                                               : LoadReason::NoteOutOfRange);
                    continue;
                }
                // An empty value removes what the list had, or what its base gives; where there
                // is neither, the line names nothing.
                if (line.value.empty() && !seen[number] && !basedOn) {
                    Report(line, part == InsPart::PatchNames ? LoadReason::PatchNameless
                                                             : LoadReason::ToneEmpty);
                }
                seen[number] = true;
            }
            list = kNoList;
            if (basedOn && !basedOn->value.empty()) {
                const uint32_t base = m_file.Find(part, basedOn->value);
                if (base == CInsFile::npos) {
                    if (!IsBuiltIn(basedOn->value))
                        Report(*basedOn, LoadReason::ListMissing, basedOn->value);
                } else if (m_marks[p][base] == mark) {
                    Report(*basedOn, LoadReason::BasedOnCycle, basedOn->value);
                } else {
                    list = base;
                }
            }
        }
        m_section = section;
    }

    // The kit of a note list's names in the drum-set maps, made once; none for kNoList.
    const CDrumKit* Kit(CModuleDef& module, uint32_t notes) {
        if (notes == kNoList) return nullptr;
        const auto found = m_kits.find(notes);
        if (found != m_kits.end()) return found->second;
        CDrumKit* kit = module.m_drumMaps.AddKit("");
        for (const auto& [key, name] : Resolve(InsPart::NoteNames, notes).named)
            module.m_drumMaps.SetTone(kit, key, name);
        m_kits.emplace(notes, kit);
        return kit;
    }

    void Report(const Line& line, LoadReason reason, std::string_view named = {}) {
        if (!m_observer) return;
        const LoadEntry entry{m_file.Path(), m_section, line.key, line.value, reason, named};
        if (IsPassedOver(reason)) {
            m_observer->OnSkipped(entry);
        } else {
            m_observer->OnNote(entry);
        }
    }

    const CInsFile& m_file;
    CLoadObserver* m_observer = nullptr;
    std::string_view m_section;  // the list or definition the reported lines belong to
    std::array<std::vector<std::unique_ptr<Resolved>>, kInsParts> m_resolved;
    std::array<std::vector<bool>, kInsParts> m_reported;
    std::array<std::vector<uint32_t>, kInsParts> m_marks;  // of the walk that last passed a list
    uint32_t m_mark = 0;
    std::unordered_map<uint32_t, size_t> m_uses;      // Patch[] lines naming each patch list
    std::unordered_map<uint64_t, CBank*> m_first[2];  // by patch list and program
    std::unordered_map<uint32_t, const CDrumKit*> m_kits;
};

}  // namespace

std::vector<InsDefinition> InsDefinitions(const CInsFile& file) {
    CInsLoader loader(file);
    std::vector<InsDefinition> definitions;
    const auto count = static_cast<uint32_t>(file.Lists(InsPart::InstrumentDefinitions).size());
    for (uint32_t def = 0; def < count; ++def)
        definitions.push_back(loader.Count(loader.ReadRules(def, nullptr)));
    return definitions;
}

size_t LoadInsFile(const CInsFile& file, const std::vector<bool>& chosen, CModuleDef& module,
                   CLoadObserver* observer, LoadBudget& budget,
                   std::vector<InsDefinition>* counted) {
    CInsLoader loader(file);
    const size_t all = file.Lists(InsPart::InstrumentDefinitions).size();
    const auto count = static_cast<uint32_t>(std::min(all, chosen.size()));
    // What the chosen definitions would file, counted first (and what each other one gives, when
    // asked); their rules are read again to be filed, so that a file of a million definitions
    // holds the rules of one at a time.
    size_t definitions = 0;
    uint64_t bankBytes = 0;
    uint64_t mapBytes = 0;
    if (counted) counted->clear();
    for (uint32_t def = 0; def < all; ++def) {
        const bool isChosen = def < count && chosen[def];
        if (!isChosen && !counted) continue;
        const CInsLoader::Rules rules = loader.ReadRules(def, nullptr);
        uint64_t banks = 0;
        uint64_t maps = 0;
        InsDefinition definition = loader.Count(rules, &banks, &maps);
        if (counted) counted->push_back(std::move(definition));
        if (!isChosen) continue;
        loader.CountListUses(rules);
        bankBytes += banks;
        mapBytes += maps;
        ++definitions;
    }
    // A file whose banks would take the module past the limit stops the load before any of them
    // is filed, so that memory never grows towards it; the cause says what makes it so large:
    // maps by the many, or a list named again and again.
    if (budget.size + bankBytes + mapBytes > budget.limit) {
        const std::unordered_map<uint32_t, size_t>& uses = loader.ListUses();
        const auto most =
            std::max_element(uses.begin(), uses.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (mapBytes >= bankBytes) {
            budget.Stop("the " + std::to_string(definitions) + " instrument definitions of " +
                        file.Path() + " make maps of their own, and a map takes " +
                        std::to_string(LoadBudget::kMapBytes) + " bytes in memory");
        } else if (most != uses.end() && most->second > 1) {
            budget.Stop("patch list [" +
                        std::string(loader.ListName(InsPart::PatchNames, most->first)) + "] of " +
                        file.Path() + " is named by " + std::to_string(most->second) +
                        " Patch[] lines, and each files its patches again");
        } else {
            budget.Stop("the instrument definitions of " + file.Path() + " pass the limit");
        }
        return 0;
    }
    size_t filed = 0;
    for (uint32_t def = 0; def < count; ++def) {
        if (!chosen[def]) continue;
        const CInsLoader::Rules definition = loader.ReadRules(def, observer);
        const size_t banks = loader.File(definition, module, budget);
        if (banks > 0 && module.m_strName.empty()) module.m_strName = std::string(definition.name);
        filed += banks;
    }
    return filed;
}

}  // namespace mapweld
