// The profile reader on arbitrary bytes: it must not crash, and every question must get the same
// answer from our indexed reader as from a walk of the file's lines.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/profile.h"
#include "walked_profile.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

// A bounded number of questions keeps each run fast on files with thousands of sections.
constexpr size_t kMaxSections = 24;
constexpr size_t kMaxKeys = 32;

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// The names a caller may ask for: the name as written, with other letter case (which also
// changes trail bytes, and must then miss) and with white space around.
std::vector<std::string> Spellings(const std::string& name) {
    return {name, Upper(name), " \t" + name + "\x1A "};
}

void CompareValue(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked,
                  const std::string& section, const std::string& key, const std::string& where) {
    bool found = false;
    const std::string value = ours.GetValue(section, key, &found);
    const std::optional<std::string> expected = walked.Value(section, key);
    if (found != expected.has_value() || (found && value != *expected)) {
        Fail("GetValue [" + Shown(section) + "] " + Shown(key) + ": ours " +
             (found ? "\"" + Shown(value) + "\"" : "missing") + ", walked " +
             (expected ? "\"" + Shown(*expected) + "\"" : "missing") + where);
    }
}

void Compare(const mapweld::ProfileData& ours, const fuzzing::WalkedProfile& walked, int codePage) {
    std::set<std::string> sections = {"IMD", "", "Name"};
    for (const std::string& name : walked.SectionNames()) {
        if (sections.size() >= kMaxSections) break;
        sections.insert(name);
    }
    const std::string where = " (code page " + std::to_string(codePage) + ")";
    for (const std::string& section : sections) {
        std::vector<std::string> keys = walked.EntryNames(section);
        if (keys.size() > kMaxKeys) keys.resize(kMaxKeys);
        keys.push_back("Name");
        // A section is found, or missed, the same way whatever key is asked, and a key whatever
        // the spelling of its section: each spelling of one is asked with the other as written.
        for (const std::string& asked : Spellings(section)) {
            if (ours.HasSection(asked) != walked.HasSection(asked))
                Fail("HasSection [" + Shown(asked) + "]" + where);
            if (ours.GetKeyNames(asked) != walked.KeyNames(asked))
                Fail("GetKeyNames [" + Shown(asked) + "]" + where);
            CompareValue(ours, walked, asked, keys.front(), where);
        }
        for (const std::string& key : keys) {
            for (const std::string& asked : Spellings(key))
                CompareValue(ours, walked, section, asked, where);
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
    for (const int codePage : {932, 1252, 949}) {
        if (marked && codePage != 932) break;
        const mapweld::ProfileData ours = mapweld::ProfileData::Parse(bytes, codePage);
        const fuzzing::WalkedProfile walked(bytes, codePage);
        Compare(ours, walked, codePage);
    }
    return 0;
}
