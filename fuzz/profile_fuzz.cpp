// The profile reader on arbitrary bytes: it must not crash, and every question must get the same
// answer from our indexed reader as from a walk of the file's lines.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "imd/profile_data.h"
#include "platform/codepage.h"
#include "walked_profile.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

// A bounded number of questions keeps each run fast on files with thousands of sections.
constexpr size_t kMaxSections = 24;
constexpr size_t kMaxKeys = 32;

// The names a caller may ask for: the name as written, with other letter case (which also
// changes trail bytes, and must then miss) and with white space around. Written into `out`,
// whose strings keep their room from one name to the next; returns how many there are. A name
// without a small letter reads the same in capitals, and that question is not asked twice.
size_t Spellings(std::string_view name, std::array<std::string, 3>& out) {
    out[0].assign(name);
    out[1].assign(name);
    bool changed = false;
    for (char& c : out[1]) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            changed = true;
        }
    }
    const size_t padded = changed ? 2 : 1;
    out[padded].assign(" \t");
    out[padded].append(name);
    out[padded].append("\x1A ");
    return padded + 1;
}

std::string Quoted(const std::optional<std::string_view>& value) {
    return value ? "\"" + Shown(*value) + "\"" : "missing";
}

// A value as our reader finds it (FindValue) against the walked one.
void CompareValue(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked,
                  std::string_view section, std::string_view key, int codePage) {
    const std::optional<std::string_view> value = ours.FindValue(section, key);
    const std::optional<std::string_view> expected = walked.Value(section, key);
    if (value != expected) {
        Fail("FindValue [" + Shown(section) + "] " + Shown(key) + ": ours " + Quoted(value) +
             ", walked " + Quoted(expected) + " (code page " + std::to_string(codePage) + ")");
    }
}

// The key names our reader lists (ForEachKeyName) against the walked ones, compared in place.
bool SameNames(const mapweld::ProfileData& ours, std::string_view section,
               const std::vector<std::string_view>& walked) {
    struct Listing {
        const std::vector<std::string_view>& walked;
        size_t next = 0;
        bool same = true;
    } listing{walked};
    Listing* state = &listing;  // one pointer: the function object needs no allocation
    ours.ForEachKeyName(section, [state](std::string_view name) {
        state->same = state->next < state->walked.size() && state->walked[state->next] == name;
        ++state->next;
        return state->same;
    });
    return listing.same && listing.next == walked.size();
}

// Appends `name` unless it is there already: the same question gets the same answer.
void AddOnce(std::vector<std::string_view>& names, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void Compare(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked, int codePage) {
    // Kept from run to run, so that their room is not asked for again.
    static std::vector<std::string_view> sections, entries, keys, listed;
    sections.assign({"IMD", "", "Name"});
    for (const std::string_view name : walked.SectionNames()) {
        if (sections.size() >= kMaxSections) break;
        AddOnce(sections, name);
    }
    const auto where = [codePage] { return " (code page " + std::to_string(codePage) + ")"; };
    static std::array<std::string, 3> spellings;
    for (const std::string_view section : sections) {
        walked.EntryNames(section, entries);
        keys.clear();
        for (const std::string_view name : entries) {
            if (keys.size() >= kMaxKeys) break;
            AddOnce(keys, name);
        }
        AddOnce(keys, "Name");
        // A section is found, or missed, the same way whatever key is asked, and a key whatever
        // the spelling of its section: each spelling of one is asked with the other as written.
        const size_t sectionSpellings = Spellings(section, spellings);
        for (size_t i = 0; i < sectionSpellings; ++i) {
            const std::string& asked = spellings[i];
            if (ours.HasSection(asked) != walked.HasSection(asked))
                Fail("HasSection [" + Shown(asked) + "]" + where());
            walked.KeyNames(asked, listed);
            if (!SameNames(ours, asked, listed))
                Fail("ForEachKeyName [" + Shown(asked) + "]" + where());
            CompareValue(ours, walked, asked, keys.front(), codePage);
        }
        for (const std::string_view key : keys) {
            const size_t keySpellings = Spellings(key, spellings);
            for (size_t i = 0; i < keySpellings; ++i)
                CompareValue(ours, walked, section, spellings[i], codePage);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::KeepConvertersLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Shift-JIS, a single-byte code page and a double-byte one with a wider lead-byte range. A
    // file with a byte-order mark is converted before it is parsed, which is slow: one code page
    // is enough for it.
    const bool marked = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
                        bytes.substr(0, 3) == "\xEF\xBB\xBF";
    // The code page counts only through the bytes of the text that lead a double-byte
    // character: a code page that finds the same lead bytes in it as one already asked gives the
    // same answers, and is not asked again (text without bytes above 0x7F is read once).
    std::bitset<256> present;
    for (const unsigned char c : bytes) present.set(c);
    std::array<std::bitset<256>, 3> asked;
    size_t askedCount = 0;
    // Kept from run to run with the room of its tables.
    static fuzzing::WalkedProfile walked;
    for (const int codePage : {932, 1252, 949}) {
        if (marked && codePage != 932) break;
        const std::array<bool, 256>& isLead = mapweld::LeadBytes(codePage);
        std::bitset<256> leads;
        for (size_t c = 0x80; c < 0x100; ++c) {
            if (present[c] && isLead[c]) leads.set(c);
        }
        if (std::find(asked.begin(), asked.begin() + askedCount, leads) !=
            asked.begin() + askedCount)
            continue;
        asked[askedCount++] = leads;
        const mapweld::ProfileData ours = mapweld::ProfileData::Parse(bytes, codePage);
        walked.Read(bytes, codePage);
        Compare(ours, walked, codePage);
    }
    return 0;
}
