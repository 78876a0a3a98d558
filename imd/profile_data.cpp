// The profile reader. One pass over the text splits it into sections and entries and indexes
// them by folded name; every question is then a hash lookup.
#include "imd/profile_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "platform/codepage.h"

namespace mapweld {

namespace {

// What the parser asks of each byte, answered by a table: every byte of the file is looked at,
// and one load is quicker than a chain of comparisons.
struct ByteTables {
    // White space is these bytes only: the ideographic space of a double-byte code page is not.
    std::array<bool, 256> blank{};
    std::array<bool, 256> close{};   // ']'
    std::array<bool, 256> equals{};  // '='
    // Names compare without regard to the case of A-Z only.
    std::array<unsigned char, 256> fold{};
};

constexpr ByteTables MakeByteTables() {
    ByteTables t;
    for (int c = 0; c < 256; ++c) {
        const auto i = static_cast<size_t>(c);
        t.blank[i] = (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
        t.close[i] = c == ']';
        t.equals[i] = c == '=';
        t.fold[i] = static_cast<unsigned char>(ToUpperAscii(static_cast<char>(c)));
    }
    return t;
}

constexpr ByteTables kBytes = MakeByteTables();

bool IsBlank(char c) { return kBytes.blank[static_cast<unsigned char>(c)]; }

unsigned char Fold(char c) { return kBytes.fold[static_cast<unsigned char>(c)]; }

// The bytes from `begin` to `end` of a text, without the range checks of substr: the callers
// stay within the text.
std::string_view Piece(const char* begin, const char* end) {
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string_view TrimStart(std::string_view s) {
    const char* begin = s.data();
    const char* const end = begin + s.size();
    while (begin != end && IsBlank(*begin)) ++begin;
    return Piece(begin, end);
}

// No trail byte of a double-byte code page is white space, so the end can be trimmed backwards.
std::string_view TrimEnd(std::string_view s) {
    const char* const begin = s.data();
    const char* end = begin + s.size();
    while (end != begin && IsBlank(end[-1])) --end;
    return Piece(begin, end);
}

std::string_view Trim(std::string_view s) { return TrimEnd(TrimStart(s)); }

// Names and values are read as zero-terminated strings: a NUL byte ends them. The line has been
// split into its parts and trimmed by then, so a NUL never hides an '=' or a ']'.
std::string_view CutAtNul(std::string_view s) {
    const void* nul = std::memchr(s.data(), 0, s.size());
    return nul ? Piece(s.data(), static_cast<const char*>(nul)) : s;
}

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// A file with a byte-order mark (or, when asked, UTF-8 text without one) is converted to the code
// page, the mark left out; any other file is taken as it is.
TextForm ConvertUnicode(std::string_view bytes, int codePage, Unmarked unmarked,
                        std::string& text) {
    if (const auto mark = FindByteOrderMark(bytes)) {
        text = UnicodeToAnsi(bytes.substr(mark->length), mark->form, codePage);
        switch (mark->form) {
            case UnicodeForm::Utf8:
                return TextForm::Utf8;
            case UnicodeForm::Utf16LE:
                return TextForm::Utf16LE;
            case UnicodeForm::Utf16BE:
                return TextForm::Utf16BE;
        }
    }
    if (unmarked == Unmarked::DetectUtf8 && IsUnmarkedUtf8(bytes)) {
        text = UnicodeToAnsi(bytes, UnicodeForm::Utf8, codePage);
        return TextForm::UnmarkedUtf8;
    }
    return TextForm::CodePage;
}

// Names that are equal but for the case of single-byte A-Z. `isLead` tells the lead bytes of
// the code page: a lead byte and the trail byte after it compare exactly, and only a byte that
// is neither folds. The same bytes are the same name at once (most questions ask a name as
// written); otherwise every byte is compared without a branch, and the differences are gathered.
template <class IsLead>
bool EqualFolded(std::string_view a, std::string_view b, IsLead isLead) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    // Folding changes no lead byte, so as long as the two agree they split into the same
    // characters; where they differ the result is false anyway.
    const size_t last = a.size() - 1;  // a.size() > 0: two empty names are the same
    unsigned diff = 0;
    bool trail = false;  // whether a[i] is the trail byte of the character before
    for (size_t i = 0; i < last; ++i) {
        const bool lead = !trail && isLead(static_cast<unsigned char>(a[i]));
        const bool exact = trail || lead;
        diff |= exact ? static_cast<unsigned char>(a[i] ^ b[i]) : Fold(a[i]) ^ Fold(b[i]);
        trail = lead;
    }
    // A lead byte at the very end has no trail byte and folds as a single byte.
    diff |= trail ? static_cast<unsigned char>(a[last] ^ b[last]) : Fold(a[last]) ^ Fold(b[last]);
    return diff == 0;
}

// Every A-Z folds here, trail bytes too: names that are the same hash alike, and the rare names
// that differ only in the case of a trail byte are told apart by EqualFolded.
uint64_t FoldedHash(std::string_view name) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : name) h = (h ^ Fold(c)) * 0x100000001B3ULL;
    return h;
}

}  // namespace

std::string TextInCodePage(std::string&& bytes, const TextOptions& options, TextForm* form) {
    std::string text;
    const TextForm read = ConvertUnicode(bytes, options.codePage, options.UnmarkedReading(), text);
    if (form) *form = read;
    if (read == TextForm::CodePage) return std::move(bytes);
    return text;
}

uint64_t ProfileNameHash(std::string_view name) { return FoldedHash(Trim(name)); }

bool SameProfileName(std::string_view a, std::string_view b, int codePage) {
    return EqualFolded(Trim(a), Trim(b),
                       [codePage](unsigned char c) { return IsLeadByte(codePage, c); });
}

template <class Same>
size_t ProfileData::Index::Find(uint64_t hash, Same same) const {
    if (m_slots.empty()) return npos;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.item == npos) return npos;
        if (slot.hash == hash && same(slot.item)) return slot.item;
    }
}

// At most half full, doubling: each item moves a bounded number of times on average.
void ProfileData::Index::Reserve(size_t items) {
    size_t size = 16;
    while (size < 2 * items) size *= 2;
    if (size <= m_slots.size()) return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(size, Slot{0, npos});
    for (const Slot& slot : old) {
        if (slot.item == npos) continue;
        size_t i = slot.hash & (size - 1);
        while (m_slots[i].item != npos) i = (i + 1) & (size - 1);
        m_slots[i] = slot;
    }
}

void ProfileData::Index::Add(uint64_t hash, size_t item) {
    if ((m_count + 1) * 2 > m_slots.size()) Reserve(std::max<size_t>(8, 2 * m_count));
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].item != npos) i = (i + 1) & mask;
    m_slots[i] = Slot{hash, item};
    ++m_count;
}

ProfileData ProfileData::Parse(std::string_view bytes, int codePage, Unmarked unmarked) {
    std::string text;
    const TextForm form = ConvertUnicode(bytes, codePage, unmarked, text);
    if (form == TextForm::CodePage) text.assign(bytes);
    return ParseText(std::move(text), codePage, form);
}

ProfileData ProfileData::Parse(const char* bytes, int codePage, Unmarked unmarked) {
    return Parse(std::string_view(bytes), codePage, unmarked);
}

ProfileData ProfileData::Parse(std::string&& bytes, int codePage, Unmarked unmarked) {
    std::string text;
    const TextForm form = ConvertUnicode(bytes, codePage, unmarked, text);
    if (form == TextForm::CodePage) text = std::move(bytes);
    return ParseText(std::move(text), codePage, form);
}

// The text is in the code page already: a converted file that starts with the bytes of a mark
// is not converted again.
ProfileData ProfileData::ParseText(std::string converted, int codePage, TextForm form) {
    ProfileData data;
    data.m_form = form;
    data.m_leadBytes = LeadBytes(codePage);
    data.m_text = std::move(converted);
    // Offsets take 32 bits; reads stop far below this.
    if (data.m_text.size() >= kNoValue) throw std::length_error("profile text of 4 GB or more");

    // The tables grow as entries and sections are found, so they hold what the file has, not
    // what its size might allow: a file of blank lines keeps nothing.
    const std::string_view text = data.m_text;
    // The section that takes the entries: none before the first header, and none after the
    // header of a name seen before, since only the first section of a name is ever searched.
    size_t section = npos;
    // A line ends at CR or LF. The next of each is searched for once the parse has passed the
    // last one found, so the text is searched once for each.
    const auto next = [&text](char c, size_t from) {
        const size_t found = text.find(c, from);
        return found == npos ? text.size() : found;
    };
    size_t nextCr = next('\r', 0);
    size_t nextLf = next('\n', 0);
    size_t pos = 0;
    while (pos < text.size()) {
        if (nextCr < pos) nextCr = next('\r', pos);
        if (nextLf < pos) nextLf = next('\n', pos);
        const size_t end = std::min(nextCr, nextLf);
        // A run of line ends makes empty lines, which are dropped.
        std::string_view line = Piece(text.data() + pos, text.data() + end);
        pos = end + 1;

        line = Trim(line);
        if (line.empty()) continue;

        // A header runs to the last ']' of the line; a '[' line without one is an entry.
        if (line[0] == '[') {
            size_t close = npos;
            bool trail = false;  // whether line[i] is the trail byte of the character before
            for (size_t i = 1; i < line.size(); ++i) {
                const auto c = static_cast<unsigned char>(line[i]);
                const bool lead = !trail && data.m_leadBytes[c];
                close = !trail && !lead && kBytes.close[c] ? i : close;
                trail = lead;
            }
            if (close != npos) {
                if (section != npos) data.IndexKeys(data.m_sections[section]);
                section = data.OpenSection(CutAtNul(Trim(Piece(&line[1], &line[close]))));
                continue;
            }
        }
        if (section != npos) data.AddEntry(section, line);
    }
    if (section != npos) data.IndexKeys(data.m_sections[section]);
    // The table grew by doubling; what is kept is what the file has.
    data.m_entries.shrink_to_fit();
    return data;
}

size_t ProfileData::OpenSection(std::string_view name) {
    const uint64_t hash = Mix(FoldedHash(name));
    const auto sameName = [&](size_t item) {
        const Section& s = m_sections[item];
        return FoldedEqual(Text(s.name, s.nameLength), name);
    };
    if (m_sectionIndex.Find(hash, sameName) != npos) return npos;

    const size_t number = m_sections.size();
    const size_t nameOffset = name.data() - m_text.data();
    m_sections.push_back({nameOffset, name.size(), m_entries.size(), m_entries.size(), npos});
    m_sectionIndex.Add(hash, number);
    return number;
}

// An entry is split at the first '=' that is not part of a double-byte character. A line
// without '=' is an entry all the same: it hides later entries of its name from questions.
void ProfileData::AddEntry(size_t section, std::string_view line) {
    size_t equals = npos;
    bool trail = false;  // whether line[i] is the trail byte of the character before
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool lead = !trail && m_leadBytes[c];
        if (!trail && !lead && kBytes.equals[c]) {
            equals = i;
            break;
        }
        trail = lead;
    }
    Entry entry;
    const char* const at = line.data();
    const std::string_view name = CutAtNul(equals == npos ? line : TrimEnd(Piece(at, at + equals)));
    entry.name = static_cast<uint32_t>(name.data() - m_text.data());
    entry.nameLength = static_cast<uint32_t>(name.size());
    if (equals == npos) {
        entry.value = kNoValue;
        entry.valueLength = 0;
    } else {
        const std::string_view value =
            CutAtNul(TrimStart(Piece(at + equals + 1, at + line.size())));
        entry.value = static_cast<uint32_t>(value.data() - m_text.data());
        entry.valueLength = static_cast<uint32_t>(value.size());
    }

    m_entries.push_back(entry);
    m_sections[section].endEntry = m_entries.size();
}

// A section's table is built once its last entry is known, so it never grows, and its slots
// lie together. A few keys are quicker to scan than to hash (and a section of over 2^30 lines,
// which no real file has, is scanned as well).
void ProfileData::IndexKeys(Section& section) {
    constexpr size_t kScanned = 8;
    const size_t count = section.endEntry - section.firstEntry;
    if (count <= kScanned || count > (size_t(1) << 30)) return;
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    section.keyTable = m_keyTables.size();
    m_keyTables.emplace_back(size, 0);
    uint32_t* slots = m_keyTables.back().data();
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = m_entries[section.firstEntry + i];
        const std::string_view name = Text(entry.name, entry.nameLength);
        size_t at = Mix(FoldedHash(name)) & (size - 1);
        for (; slots[at] != 0; at = (at + 1) & (size - 1)) {
            const Entry& e = m_entries[section.firstEntry + slots[at] - 1];
            if (FoldedEqual(Text(e.name, e.nameLength), name)) break;  // the first one wins
        }
        if (slots[at] == 0) slots[at] = static_cast<uint32_t>(i + 1);
    }
}

std::string_view ProfileData::Text(size_t offset, size_t length) const {
    return std::string_view(m_text.data() + offset, length);
}

bool ProfileData::FoldedEqual(std::string_view a, std::string_view b) const {
    return EqualFolded(a, b, [this](unsigned char c) { return m_leadBytes[c]; });
}

const ProfileData::Section* ProfileData::FindSection(std::string_view name) const {
    const size_t item = m_sectionIndex.Find(Mix(FoldedHash(name)), [&](size_t i) {
        return FoldedEqual(Text(m_sections[i].name, m_sections[i].nameLength), name);
    });
    return item == npos ? nullptr : &m_sections[item];
}

const ProfileData::Entry* ProfileData::FindEntry(const Section& section,
                                                 std::string_view key) const {
    const std::string_view name = Trim(key);
    auto same = [&](size_t i) {
        const Entry& e = m_entries[i];
        return FoldedEqual(Text(e.name, e.nameLength), name);
    };
    if (section.keyTable == npos) {
        for (size_t i = section.firstEntry; i < section.endEntry; ++i)
            if (same(i)) return &m_entries[i];
        return nullptr;
    }
    const std::vector<uint32_t>& table = m_keyTables[section.keyTable];
    const uint32_t* slots = table.data();
    const size_t mask = table.size() - 1;
    for (size_t at = Mix(FoldedHash(name)) & mask; slots[at] != 0; at = (at + 1) & mask) {
        const size_t i = section.firstEntry + slots[at] - 1;
        if (same(i)) return &m_entries[i];
    }
    return nullptr;
}

std::optional<std::string_view> ProfileData::FindValue(std::string_view section,
                                                       std::string_view key) const {
    const Section* s = FindSection(Trim(section));
    const Entry* e = s ? FindEntry(*s, key) : nullptr;
    if (!e || e->value == kNoValue) return std::nullopt;

    std::string_view value = Text(e->value, e->valueLength);
    // One pair of the same quote around the value is removed; quotes inside stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = Piece(value.data() + 1, value.data() + value.size() - 1);
    return value;
}

void ProfileData::ForEachKeyName(std::string_view section,
                                 const std::function<bool(std::string_view)>& visit) const {
    const Section* s = FindSection(Trim(section));
    if (!s) return;
    for (size_t i = s->firstEntry; i < s->endEntry; ++i) {
        const Entry& e = m_entries[i];
        const std::string_view name = Text(e.name, e.nameLength);
        // An entry without '=' is no key; a ';' key can be read but is not listed.
        if (e.value == kNoValue || (!name.empty() && name[0] == ';')) continue;
        if (!visit(name)) return;
    }
}

bool ProfileData::HasSection(std::string_view section) const {
    return FindSection(Trim(section)) != nullptr;
}

}  // namespace mapweld
