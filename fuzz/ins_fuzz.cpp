// The .ins reader on arbitrary bytes: it must not crash, and the module it files must be the one
// a slow, obvious second reader works out from the rules, line by line, with plain maps and
// recursion: the banks of every map in order, their bank selects and key names, the counts of
// every definition and the module's name.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "imd/load_report.h"
#include "ins/ins_file.h"
#include "ins/ins_loader.h"
#include "platform/codepage.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

// ---- the second reader ----

bool Blank(char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == ' '; }

// Both loops stop where the ends meet, so a line of blanks alone gives an empty string. Blank
// counts 0x1A too, so an end-of-file mark left at the end of a text goes with the spaces.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// "5=" and "5" differ here: the first has a value, an empty one, and takes an earlier entry away;
// the second has hasValue false, and both Resolve and Banks pass over it.
struct Line {
    std::string key, value;
    bool hasValue;
};
using Lists = std::map<std::string, std::vector<Line>>;

// A list keeps its raw lines, so BasedOn and replaced entries are settled later. Lists is sorted
// by name, so the order in which the definitions were opened has to be kept beside it.
struct Slow {
    Lists patches, notes;
    std::vector<std::string> order;  // definitions, first opening first
    Lists definitions;
    bool hasPart = false;
};

Slow Read(const std::string& text, int codePage) {
    Slow slow;
    // Each CR or LF ends a line, so CR LF leaves an empty line between two real ones; the loop
    // below drops it.
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    // Null before the first part heading and under an unknown one. The iterator may be read only
    // while inList is true; later insertions into the map leave it valid.
    Lists* part = nullptr;
    Lists::iterator list;
    bool inList = false;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '.') {
            const std::string name = Trim(line.substr(1));
            // Part names are compared exactly, letter case included, unlike the keywords, which go
            // through Upper.
            part = name == "Patch Names"              ? &slow.patches
                   : name == "Note Names"             ? &slow.notes
                   : name == "Instrument Definitions" ? &slow.definitions
                                                      : nullptr;
            slow.hasPart = slow.hasPart || name == "Instrument Definitions";
            inList = false;
            continue;
        }
        // The first '=' splits the line, so a value may hold more of them; the last ']' ends a
        // heading, so "[a]b]" names the list "a]b".
        size_t equals = std::string::npos, close = std::string::npos;
        for (size_t i = 0; i < line.size(); ++i) {
            // The second byte of a two-byte character is stepped over: in code page 932 it can be
            // 0x5D, the code of ']', and would end a heading too early. A lead byte at the very
            // end of the line counts as a single character.
            if (mapweld::IsLeadByte(codePage, static_cast<unsigned char>(line[i])) &&
                i + 1 < line.size()) {
                ++i;
                continue;
            }
            if (line[i] == '=' && equals == std::string::npos) equals = i;
            if (line[i] == ']') close = i;
        }
        // Tested before the '=' is looked at, so "[a=b]" is a heading. A line that opens with '['
        // but has no ']' goes on as an ordinary line of the open list.
        if (line[0] == '[' && close != std::string::npos) {
            inList = false;
            if (!part) continue;
            const std::string name = Trim(line.substr(1, close - 1));
            // The count must be taken before emplace puts the name in, or no definition would
            // enter the order. For a known name emplace returns the list already there, so a
            // second heading of that name adds to its lines.
            if (part == &slow.definitions && part->count(name) == 0) slow.order.push_back(name);
            list = part->emplace(name, std::vector<Line>()).first;
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (equals == std::string::npos) {
            list->second.push_back({line, "", false});
        } else {
            list->second.push_back(
                {Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), true});
        }
    }
    return slow;
}

// Letter case is set aside for keywords such as BasedOn or Patch; the names of lists are looked up
// exactly.
bool Upper(const std::string& a, const std::string& b) {
    return mapweld::ToUpperAscii(a) == mapweld::ToUpperAscii(b);
}

std::optional<int> Number(const std::string& s, int max) {
    // Six digits at most keep the sum within an int. Leading zeros pass within that length:
    // "000127" is 127, while "0000127" is refused, as is a sign or a blank.
    if (s.empty() || s.size() > 6) return std::nullopt;
    int n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > max) return std::nullopt;
    return n;
}

std::optional<int> Selector(const std::string& s, int max) {
    // Number never gives a negative, so -1 is free to mean any bank or any program in the rules
    // below.
    if (s == "*") return -1;
    return Number(s, max);
}

// A list resolved by recursion: its base first (unless the chain came round), then its lines.
std::map<int, std::string> Resolve(const Lists& lists, const std::string& name,
                                   std::set<std::string> chain = {}) {
    std::map<int, std::string> names;
    const auto found = lists.find(name);
    if (found == lists.end()) return names;
    // The chain is passed by value and grows by one name per step, so recursion ends even on a
    // circle. With A based on B and B on A, resolving A takes B's lines first, then A's over them.
    chain.insert(name);
    // A pass of its own, because the base must be laid down before the list's lines wherever
    // BasedOn stands. The last BasedOn counts, and an empty one cancels those before it.
    std::optional<std::string> base;
    for (const Line& line : found->second) {
        if (line.hasValue && Upper(line.key, "BasedOn")) base = line.value;
    }
    if (base && !base->empty() && chain.count(*base) == 0) names = Resolve(lists, *base, chain);
    for (const Line& line : found->second) {
        if (!line.hasValue || Upper(line.key, "BasedOn")) continue;
        const std::optional<int> n = Number(line.key, 127);
        if (!n) continue;
        // An empty value removes what the base gave: with 5=Piano in the base and "5=" here,
        // number 5 has no name.
        if (line.value.empty()) {
            names.erase(*n);
        } else {
            names[*n] = line.value;
        }
    }
    return names;
}

// Narrower than Trim: only spaces and tabs go, for the numbers inside the brackets of a key.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// One program of a definition's patch list. A bank number of 255 stands where none is set, and
// keys is filled only for a drum kit.
struct Bank {
    std::string name;
    int msb, lsb;
    std::map<int, std::string> keys;
    bool drum;
    int program;
};

// The banks of one definition, in the order they are filed.
std::vector<Bank> Banks(const Slow& slow, const std::vector<Line>& lines) {
    std::vector<std::pair<int, std::string>> patches;  // bank, list; in place when replaced
    std::map<std::pair<int, int>, std::string> keys;
    std::map<std::pair<int, int>, int> drums;
    // Read only after all lines are through, so one BankSelMethod governs every bank, even those
    // listed before it. The last line counts, and a value outside 0 to 3 sets the method back to
    // 0.
    int method = 0;
    for (const Line& line : lines) {
        if (!line.hasValue) continue;
        if (Upper(line.key, "BankSelMethod")) {
            method = Number(line.value, 3).value_or(0);
            continue;
        }
        const size_t open = line.key.find('[');
        if (open == std::string::npos || line.key.back() != ']') continue;
        const std::string kind = line.key.substr(0, open);
        // For "Patch[5]" open is 5 and the size 8, so one character is taken: "5".
        const std::string args = line.key.substr(open + 1, line.key.size() - open - 2);
        if (Upper(kind, "Patch")) {
            // 16383 is 128 * 128 - 1, the highest number that splits into two halves of 0 to 127.
            const std::optional<int> bank = Selector(Trimmed(args), 16383);
            if (!bank) continue;
            auto at = patches.begin();
            while (at != patches.end() && at->first != *bank) ++at;
            // Removing a bank and listing it again puts it last, while a replacement keeps its
            // place; the banks are filed in this order.
            if (line.value.empty()) {
                if (at != patches.end()) patches.erase(at);
            } else if (at != patches.end()) {
                at->second = line.value;
            } else {
                patches.emplace_back(*bank, line.value);
            }
            continue;
        }
        if (!Upper(kind, "Key") && !Upper(kind, "Drum")) continue;
        const size_t comma = args.find(',');
        if (comma == std::string::npos) continue;
        const std::optional<int> bank = Selector(Trimmed(args.substr(0, comma)), 16383);
        const std::optional<int> program = Selector(Trimmed(args.substr(comma + 1)), 127);
        if (!bank || !program) continue;
        if (Upper(kind, "Key")) {
            if (line.value.empty()) {
                keys.erase({*bank, *program});
            } else {
                keys[{*bank, *program}] = line.value;
            }
        } else if (const std::optional<int> flag = Number(line.value, 1)) {
            // A 0 is stored, not erased, so that it can overrule a wider rule: with Drum[*,*]=1,
            // Drum[0,5]=0 makes that one program a patch. A value other than 0 or 1 leaves the
            // earlier rule standing.
            drums[{*bank, *program}] = *flag;
        }
    }
    // The closest rule wins: the exact pair, then the bank with any program, then the program in
    // any bank, then any of both. For a patch list of bank "*" b is -1 itself, so only rules for
    // any bank can match.
    const auto most = [](const auto& rules, int b, int p) -> const auto* {
        for (const auto& at :
             {std::pair{b, p}, std::pair{b, -1}, std::pair{-1, p}, std::pair{-1, -1}}) {
            const auto found = rules.find(at);
            if (found != rules.end()) return &found->second;
        }
        return static_cast<decltype(&rules.begin()->second)>(nullptr);
    };
    std::vector<Bank> banks;
    for (const auto& [bank, list] : patches) {
        for (const auto& [program, name] : Resolve(slow.patches, list)) {
            Bank filed{name, 255, 255, {}, false, program};
            // Bank 300 splits into 2 and 44: method 0 gives 2/44, method 1 gives 2/255, method 2
            // gives 255/44 and method 3 gives 255/255, as does the bank "*" under every method.
            if (bank >= 0 && (method == 0 || method == 1)) filed.msb = bank / 128;
            if (bank >= 0 && (method == 0 || method == 2)) filed.lsb = bank % 128;
            const int* drum = most(drums, bank, program);
            filed.drum = drum && *drum == 1;
            if (filed.drum) {
                if (const std::string* notes = most(keys, bank, program))
                    filed.keys = Resolve(slow.notes, *notes);
            }
            banks.push_back(filed);
        }
    }
    return banks;
}

// ---- the comparison ----

std::string Expected(const Slow& slow, const std::vector<bool>& chosen,
                     std::vector<std::pair<size_t, size_t>>& counts) {
    // By collection, the maps in creation order with their banks by program.
    struct Map {
        std::string name;
        std::array<std::vector<const Bank*>, 128> programs;
    };
    std::vector<Map> maps[2];
    // Owns the banks that the maps point to, so it has to live until the text is written, and a
    // definition's banks must not change once filed.
    std::vector<std::vector<Bank>> all;
    all.reserve(slow.order.size());
    std::string moduleName;
    for (size_t d = 0; d < slow.order.size(); ++d) {
        const std::string& name = slow.order[d];
        all.push_back(Banks(slow, slow.definitions.at(name)));
        size_t patches = 0, kits = 0;
        for (const Bank& bank : all.back()) ++(bank.drum ? kits : patches);
        // Counted before the choice is looked at, so counts has an entry for each definition, at
        // the same index as in the order.
        counts.emplace_back(patches, kits);
        if (!chosen[d]) continue;
        // A chosen definition without banks does not name the module, and one with an empty name
        // leaves the place to the next.
        if (moduleName.empty() && !all.back().empty()) moduleName = name;
        for (const Bank& bank : all.back()) {
            // A definition with both patches and kits gets a map of its name in each collection.
            std::vector<Map>& collection = maps[bank.drum ? 1 : 0];
            size_t m = 0;
            while (m < collection.size() && collection[m].name != name) ++m;
            if (m == collection.size()) collection.push_back({name, {}});
            collection[m].programs[static_cast<size_t>(bank.program)].push_back(&bank);
        }
    }
    // Must match fuzzing::DumpModule character for character, since the two texts are compared
    // whole. Resolve keeps no empty names and sorts by number, so the keys come out as they do
    // there.
    std::string out = "name " + moduleName + "\n";
    for (int c = 0; c < 2; ++c) {
        for (const Map& map : maps[c]) {
            out += (c == 0 ? "I " : "D ") + map.name + "\n";
            for (size_t p = 0; p < 128; ++p) {
                for (const Bank* bank : map.programs[p]) {
                    out += " " + std::to_string(p) + " " + bank->name + " " +
                           std::to_string(bank->msb) + "/" + std::to_string(bank->lsb);
                    for (const auto& [key, name] : bank->keys)
                        out += " " + std::to_string(key) + "=" + name;
                    out += "\n";
                }
            }
        }
    }
    return out;
}

// Every report is of a definition or list of the file; the module is the same with or without
// someone listening.
class CCollected : public CLoadObserver {
  public:
    void OnSkipped(const LoadEntry& entry) override { Check(entry, true); }
    void OnNote(const LoadEntry& entry) override { Check(entry, false); }
    size_t m_nCount = 0;

  private:
    // The reason alone decides the group, and the callback that was used has to agree with it. The
    // file name is the one handed to Parse.
    void Check(const LoadEntry& entry, bool skipped) {
        if (IsPassedOver(entry.reason) != skipped) Fail("reported in the wrong group");
        if (entry.file != "f.ins") Fail("reported of another file");
        ++m_nCount;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::KeepConvertersLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same bytes are read with two-byte characters and with single-byte ones, so a ']' after a
    // lead byte is met both ways.
    for (const int codePage : {932, 1252}) {
        const Slow slow = Read(text, codePage);
        if (mapweld::HasInstrumentDefinitionsPart(text) != slow.hasPart)
            Fail("the .Instrument Definitions part told wrongly");
        const auto file = mapweld::CInsFile::Parse("f.ins", text, codePage);
        const std::vector<mapweld::InsDefinition> definitions = mapweld::InsDefinitions(*file);
        if (definitions.size() != slow.order.size()) Fail("the number of definitions");
        // Every definition, then every other one: the choice is honoured.
        for (const bool all : {true, false}) {
            std::vector<bool> chosen(definitions.size());
            // The size of the input picks the half: an even size takes definitions 0, 2, 4, an odd
            // one 1, 3, 5. An odd size with a single definition therefore loads nothing, and the
            // name line alone is expected.
            for (size_t d = 0; d < chosen.size(); ++d) chosen[d] = all || (d + size) % 2 == 0;
            std::vector<std::pair<size_t, size_t>> counts;
            const std::string expected = Expected(slow, chosen, counts);
            // Runs in the first round only, as neither names nor counts depend on the choice.
            for (size_t d = 0; all && d < definitions.size(); ++d) {
                if (definitions[d].name != slow.order[d])
                    Fail("definition name " + Shown(slow.order[d]));
                if (definitions[d].patches != counts[d].first ||
                    definitions[d].kits != counts[d].second)
                    Fail("the counts of definition " + Shown(slow.order[d]));
            }
            CModuleDef heard;
            CCollected observer;
            LoadBudget budget;
            std::vector<mapweld::InsDefinition> counted;
            mapweld::LoadInsFile(*file, chosen, heard, &observer, budget, &counted);
            // The load's counts are held against the listing in both rounds, so a definition left
            // out must still be counted in full.
            for (size_t d = 0; d < counted.size() && d < definitions.size(); ++d) {
                if (counted.size() != definitions.size() ||
                    counted[d].patches != definitions[d].patches ||
                    counted[d].kits != definitions[d].kits)
                    Fail("the counts of the load and of the listing differ");
            }
            const std::string ours = fuzzing::DumpModule(heard);
            if (ours != expected)
                Fail("the module (code page " + std::to_string(codePage) + "):\nours:\n" +
                     Shown(ours) + "\nexpected:\n" + Shown(expected));
            if (!all) continue;
            CModuleDef unheard;
            // A fresh budget, because the first load took its own by reference and may have drawn
            // on it; both loads must start alike to be comparable.
            LoadBudget quiet;
            mapweld::LoadInsFile(*file, chosen, unheard, nullptr, quiet);
            if (fuzzing::DumpModule(unheard) != ours) Fail("listening changed the load");
        }
    }
    return 0;
}
