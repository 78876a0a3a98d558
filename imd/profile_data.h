// Our profile reader: a file in the profile (INI) layout, parsed once and answered from an
// index with the same answers as the platform's profile function (GetPrivateProfileStringA).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace mapweld {

// How a file's text was read.
enum class TextForm {
    CodePage,      // bytes of the code page, taken as they are
    Utf8,          // UTF-8 with a byte-order mark
    UnmarkedUtf8,  // UTF-8 without a mark, recognised as such
    Utf16LE,       // with a byte-order mark
    Utf16BE,       // with a byte-order mark
};

// What text without a byte-order mark is: always the code page (the platform's reading), or UTF-8
// when it is valid UTF-8 with a multi-byte sequence (what today's editors save), else the code
// page.
enum class Unmarked { CodePage, DetectUtf8 };

// How one conversion reads its imd files: the code page of text without a byte-order mark, which
// the loaded names are then kept in, and whether unmarked text that is valid UTF-8 is read as
// UTF-8. The wizard reads Shift-JIS and recognises UTF-8; the command line's --codepage names
// another page and reads every unmarked file in it as it is. A value of each conversion's own:
// conversions with different options can run side by side.
struct TextOptions {
    int codePage = kShiftJisCodePage;
    bool detectUtf8 = true;

    Unmarked UnmarkedReading() const {
        return detectUtf8 ? Unmarked::DetectUtf8 : Unmarked::CodePage;
    }
};

// The text of a file in the code page, as every reader of text takes it: a UTF-16 or UTF-8
// byte-order mark (and, as `text` says, UTF-8 without one) makes it convert, the mark left out;
// other bytes are the text as they are. `form`, if given, receives how it was read.
std::string TextInCodePage(std::string&& bytes, const TextOptions& text, TextForm* form = nullptr);

// Whether two names name the same section (or key) as the profile function finds it: trimmed of
// white space, then equal but for the case of single-byte A-Z (a trail byte of the code page never
// folds).
bool SameProfileName(std::string_view a, std::string_view b, int codePage);
// A hash of a name under which every name SameProfileName finds the same hashes alike, in any
// code page.
uint64_t ProfileNameHash(std::string_view name);

class ProfileData {
  public:
    ProfileData() = default;  // an empty file: every question reads as missing

    // Parses the whole content of a profile file. A UTF-16 or UTF-8 byte-order mark (and with
    // Unmarked::DetectUtf8, UTF-8 text without one) makes the text convert to the code page
    // first, so that the profile rules apply to the converted text; otherwise the bytes are taken
    // as they are.
    static ProfileData Parse(std::string_view bytes, int codePage,
                             Unmarked unmarked = Unmarked::CodePage);
    // The same, taking over the bytes (a whole file read into memory is not copied again).
    static ProfileData Parse(std::string&& bytes, int codePage,
                             Unmarked unmarked = Unmarked::CodePage);
    static ProfileData Parse(const char* bytes, int codePage,
                             Unmarked unmarked = Unmarked::CodePage);

    // How the text was read.
    TextForm Form() const { return m_form; }

    // The value of a key as the profile function returns it (one pair of matching quotes
    // removed), as a view of the text, valid as long as this object; nothing for a missing
    // section or key or an entry without '='.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;

    // The key names of the first section of that name, in file order, as the profile function
    // lists them (empty names included, names starting with ';' and entries without '=' left
    // out), handed one by one to `visit`, which returns false to stop; nothing is copied.
    void ForEachKeyName(std::string_view section,
                        const std::function<bool(std::string_view)>& visit) const;

    bool HasSection(std::string_view section) const;

  private:
    // Names and values are pieces of m_text, kept as offsets so that a copy stays valid. A file
    // has many entries and its text is far below 4 GB (reads are limited), so they take 32 bits.
    struct Entry {
        uint32_t name, nameLength;    // as written, trimmed
        uint32_t value, valueLength;  // as written, trimmed, quotes still on; kNoValue: no '='
    };
    static constexpr uint32_t kNoValue = UINT32_MAX;
    struct Section {
        size_t name, nameLength;
        size_t firstEntry, endEntry;  // its entries in m_entries
        size_t keyTable;              // its table in m_keyTables; npos: few keys, scanned
    };
    // An open-addressing hash index of item numbers; the caller hashes and compares.
    class Index {
      public:
        template <class Same>
        size_t Find(uint64_t hash, Same same) const;  // npos when no item is the same
        void Add(uint64_t hash, size_t item);
        void Reserve(size_t items);

      private:
        struct Slot {
            uint64_t hash;
            size_t item;  // npos: empty
        };
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };

    static ProfileData ParseText(std::string converted, int codePage, TextForm form);
    size_t OpenSection(std::string_view name);
    void AddEntry(size_t section, std::string_view line);
    void IndexKeys(Section& section);
    std::string_view Text(size_t offset, size_t length) const;
    bool FoldedEqual(std::string_view a, std::string_view b) const;
    const Section* FindSection(std::string_view section) const;
    const Entry* FindEntry(const Section& section, std::string_view key) const;

    std::string m_text;  // the file's text, converted when it had a mark
    TextForm m_form = TextForm::CodePage;
    std::array<bool, 256> m_leadBytes{};  // lead bytes of the code page
    std::vector<Section> m_sections;      // the first section of each name, in file order
    std::vector<Entry> m_entries;         // entries of those sections, section by section
    Index m_sectionIndex;                 // folded section name -> m_sections
    // One open-addressing table per section of many keys, by folded key name: the first entry of
    // each name, counted from the section's first entry plus 1 (0: an empty slot). Each has its
    // own allocation, so that no table is copied as the next one is added.
    std::vector<std::vector<uint32_t>> m_keyTables;
    static constexpr size_t npos = std::string_view::npos;
};

}  // namespace mapweld
