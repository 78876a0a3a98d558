/*
 * Read turns the bytes into a list of parsed lines, and every question is answered by finding the
 * first matching section in that list and scanning the lines up to the next header. Names are
 * compared in folded form, so both the stored names and the name asked pass through Fold, which
 * needs the lead bytes that Read sets. Read must therefore come before any question. The answers
 * are views into the text held by the object and last until the next Read. The const questions
 * still write shared scratch strings and the remembered section, so one object cannot serve two
 * threads at once.
 */
#include "walked_profile.h"

#include <array>
#include <map>

#include "platform/codepage.h"

namespace fuzzing {

namespace {

bool IsBlank(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

std::string_view TrimStart(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) { return TrimEnd(TrimStart(s)); }

// A line is split into its parts first; each part is then read as a zero-terminated string.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

bool Starts(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The lead bytes of a code page, asked of the system once per code page.
const std::array<bool, 256>& LeadBytes(int codePage) {
    // Read keeps a pointer to an element of this map; adding another code page later does not move
    // the elements already there.
    static std::map<int, std::array<bool, 256>> known;
    auto found = known.find(codePage);
    if (found == known.end()) {
        std::array<bool, 256> lead{};
        for (int c = 0; c < 256; ++c)
            lead[c] = mapweld::IsLeadByte(codePage, static_cast<unsigned char>(c));
        found = known.emplace(codePage, lead).first;
    }
    return found->second;
}

}  // namespace

void WalkedProfile::Read(std::string_view bytes, int codePage) {
    using mapweld::UnicodeForm;
    m_lead = &LeadBytes(codePage);
    m_lines.clear();
    m_sectionNames.clear();
    // The remembered range indexes the old lines; left in place, it would answer a question about
    // the new text.
    m_walked = false;
    if (Starts(bytes, "\xFF\xFE")) {
        m_text = mapweld::UnicodeToAnsi(bytes.substr(2), UnicodeForm::Utf16LE, codePage);
    } else if (Starts(bytes, "\xFE\xFF")) {
        m_text = mapweld::UnicodeToAnsi(bytes.substr(2), UnicodeForm::Utf16BE, codePage);
    } else if (Starts(bytes, "\xEF\xBB\xBF")) {
        m_text = mapweld::UnicodeToAnsi(bytes.substr(3), UnicodeForm::Utf8, codePage);
    } else {
        m_text.assign(bytes);
    }
    // Folding never changes a name's length, so an offset into one string is valid in the other.
    m_folded.assign(m_text);
    const std::string_view text = m_text;

    // An upper bound: "a\r\nb" counts 3, though the empty line between CR and LF is dropped below.
    size_t lineCount = 1;
    for (const char c : text) lineCount += c == '\r' || c == '\n';
    m_lines.reserve(lineCount);
    m_sectionNames.reserve(lineCount);

    // A name is a view of m_text; its folded form is at the same place in m_folded.
    const auto folded = [&](std::string_view name) {
        const size_t at = static_cast<size_t>(name.data() - text.data());
        Fold(name, m_folded.data() + at);
        return std::string_view(m_folded).substr(at, name.size());
    };

    // A line ends at CR, at LF and at the end of the text.
    size_t start = 0;
    // The pass at end == text.size() closes a last line that has no line break.
    for (size_t end = 0; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != '\r' && text[end] != '\n') continue;
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;

        Line parsed;
        if (line[0] == '[') {
            // The last ']' closes the header, so "[a]b] x" names the section "a]b". The byte after
            // a lead byte is skipped, because a trail byte can equal ']'. Without any ']' the line
            // is read as an entry.
            size_t lastClose = std::string_view::npos;
            for (size_t i = 1; i < line.size(); ++i) {
                if (IsLead(line[i])) {
                    ++i;
                } else if (line[i] == ']') {
                    lastClose = i;
                }
            }
            if (lastClose != std::string_view::npos) {
                parsed.header = true;
                parsed.name = UpToNul(Trim(line.substr(1, lastClose - 1)));
                parsed.folded = folded(parsed.name);
                m_sectionNames.push_back(parsed.name);
                m_lines.push_back(parsed);
                continue;
            }
        }
        // The first '=' splits the entry. A lead byte takes the next byte with it whatever it is,
        // so an '=' straight after one does not split.
        size_t equals = std::string_view::npos;
        for (size_t i = 0; i < line.size() && equals == std::string_view::npos; ++i) {
            if (IsLead(line[i])) {
                ++i;
            } else if (line[i] == '=') {
                equals = i;
            }
        }
        if (equals == std::string_view::npos) {
            parsed.name = UpToNul(line);
        } else {
            // Cutting at NUL comes after the split, so "ab\0c=1" still has the value "1", under
            // the name "ab".
            parsed.name = UpToNul(TrimEnd(line.substr(0, equals)));
            parsed.value = UpToNul(TrimStart(line.substr(equals + 1)));
            parsed.hasValue = true;
        }
        parsed.folded = folded(parsed.name);
        m_lines.push_back(parsed);
    }
}

void WalkedProfile::Fold(std::string_view name, char* out) const {
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = name[i];
        // Both bytes of a pair are copied as they are, since a trail byte in the range A-Z is no
        // letter. A lead byte at the very end has no partner and passes through unchanged.
        if (IsLead(c) && i + 1 < name.size()) {
            out[i] = name[i];
            ++i;
            out[i] = name[i];
        } else {
            out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
}

WalkedProfile::Range WalkedProfile::FirstSection(std::string_view section, bool* found) const {
    section = Trim(section);
    std::string& wanted = m_wantedSection;
    wanted.resize(section.size());
    Fold(section, wanted.data());
    // The questions come section by section: the last section walked to is asked again.
    if (m_walked && wanted == m_walkedName) {
        *found = m_walkedFound;
        return m_walkedRange;
    }
    Range range;
    *found = false;
    // An end of 0 means the section is still open: a closing header always has an index of at
    // least 1. For the lines [A], x=1, [B], asking for A gives begin 1 and end 2.
    for (size_t i = 0; i < m_lines.size() && range.end == 0; ++i) {
        if (!m_lines[i].header) continue;
        if (*found) {
            range.end = i;
        } else if (m_lines[i].folded == wanted) {
            *found = true;
            range.begin = i + 1;
        }
    }
    if (*found && range.end == 0) range.end = m_lines.size();
    // A miss is remembered too, with an empty range.
    m_walked = true;
    m_walkedName = wanted;
    m_walkedFound = *found;
    m_walkedRange = range;
    return range;
}

std::optional<std::string_view> WalkedProfile::Value(std::string_view section,
                                                     std::string_view key) const {
    bool found = false;
    key = Trim(key);
    // A separate string from the one FirstSection writes, which would otherwise overwrite the
    // folded key before the scan.
    std::string& wanted = m_wantedKey;
    wanted.resize(key.size());
    Fold(key, wanted.data());
    const Range range = FirstSection(section, &found);
    for (size_t i = range.begin; i < range.end; ++i) {
        const Line& line = m_lines[i];
        // The first entry of that name decides: if it has no '=', the answer is missing even when
        // a later duplicate has a value.
        if (line.folded != wanted) continue;
        if (!line.hasValue) return std::nullopt;
        const std::string_view v = line.value;
        // One matching pair of quotes comes off, so "" in quotes gives an empty value, not a
        // missing one; a lone quote stays.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            return v.substr(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

void WalkedProfile::KeyNames(std::string_view section, std::vector<std::string_view>& out) const {
    bool found = false;
    out.clear();
    const Range range = FirstSection(section, &found);
    for (size_t i = range.begin; i < range.end; ++i) {
        const Line& line = m_lines[i];
        // Duplicates and an empty name (from "=1") are listed; names starting with ';' are not,
        // though Value still finds them.
        if (line.hasValue && !Starts(line.name, ";")) out.push_back(line.name);
    }
}

bool WalkedProfile::HasSection(std::string_view section) const {
    bool found = false;
    // The flag is asked, not the range, because a header with no entries also has an empty range.
    FirstSection(section, &found);
    return found;
}

void WalkedProfile::EntryNames(std::string_view section, std::vector<std::string_view>& out) const {
    bool found = false;
    out.clear();
    const Range range = FirstSection(section, &found);
    // Unlike KeyNames, this keeps entries without '=' and those starting with ';', so that they
    // get asked about as well.
    for (size_t i = range.begin; i < range.end; ++i) out.push_back(m_lines[i].name);
}

}  // namespace fuzzing
