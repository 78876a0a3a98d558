// The profile reader on arbitrary bytes: it must not crash, and every question must get the same
// answer from our indexed reader as from a walk of the file's lines.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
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
// whose strings keep their room from one name to the next.
void Spellings(std::string_view name, std::array<std::string, 3>& out) {
    out[0].assign(name);
    out[1].assign(name);
    for (char& c : out[1]) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    out[2].assign(" \t");
    out[2].append(name);
    out[2].append("\x1A ");
}

std::string Quoted(const std::optional<std::string_view>& value) {
    return value ? "\"" + Shown(*value) + "\"" : "missing";
}

void CompareValue(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked,
                  std::string_view section, std::string_view key, int codePage) {
    bool found = false;
    const std::string value = ours.GetValue(section, key, &found);
    const std::optional<std::string_view> expected = walked.Value(section, key);
    if (found != expected.has_value() || (found && value != *expected)) {
        Fail("GetValue [" + Shown(section) + "] " + Shown(key) + ": ours " +
             Quoted(found ? std::optional<std::string_view>(value) : std::nullopt) + ", walked " +
             Quoted(expected) + " (code page " + std::to_string(codePage) + ")");
    }
}

bool SameNames(const std::vector<std::string>& ours, const std::vector<std::string_view>& walked) {
    return std::equal(ours.begin(), ours.end(), walked.begin(), walked.end());
}

void Compare(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked, int codePage) {
    std::set<std::string_view> sections = {"IMD", "", "Name"};
    for (const std::string_view name : walked.SectionNames()) {
        if (sections.size() >= kMaxSections) break;
        sections.insert(name);
    }
    const std::string where = " (code page " + std::to_string(codePage) + ")";
    std::array<std::string, 3> spellings;
    for (const std::string_view section : sections) {
        std::vector<std::string_view> keys = walked.EntryNames(section);
        if (keys.size() > kMaxKeys) keys.resize(kMaxKeys);
        keys.push_back("Name");
        // A section is found, or missed, the same way whatever key is asked, and a key whatever
        // the spelling of its section: each spelling of one is asked with the other as written.
        Spellings(section, spellings);
        for (const std::string& asked : spellings) {
            if (ours.HasSection(asked) != walked.HasSection(asked))
                Fail("HasSection [" + Shown(asked) + "]" + where);
            if (!SameNames(ours.GetKeyNames(asked), walked.KeyNames(asked)))
                Fail("GetKeyNames [" + Shown(asked) + "]" + where);
            CompareValue(ours, walked, asked, keys.front(), codePage);
        }
        for (const std::string_view key : keys) {
            Spellings(key, spellings);
            for (const std::string& asked : spellings)
                CompareValue(ours, walked, section, asked, codePage);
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
    std::vector<std::bitset<256>> asked;
    for (const int codePage : {932, 1252, 949}) {
        if (marked && codePage != 932) break;
        std::bitset<256> leads;
        for (int c = 0x80; c < 0x100; ++c) {
            if (present[c] && mapweld::IsLeadByte(codePage, static_cast<unsigned char>(c)))
                leads.set(c);
        }
        if (std::find(asked.begin(), asked.end(), leads) != asked.end()) continue;
        asked.push_back(leads);
        const mapweld::ProfileData ours = mapweld::ProfileData::Parse(bytes, codePage);
        const fuzzing::WalkedProfile walked(bytes, codePage);
        Compare(ours, walked, codePage);
    }
    return 0;
}
