// A second reader of the profile layout, written the slow and obvious way: the text is split into
// lines once, and every question walks those lines from the top, as the platform's profile
// function walks the file. The profile fuzz target asks it and our indexed reader the same
// questions; any difference is a fault in one of them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

class WalkedProfile {
  public:
    WalkedProfile() = default;
    WalkedProfile(const WalkedProfile&) = delete;
    WalkedProfile& operator=(const WalkedProfile&) = delete;

    // Reads the bytes in the code page, in place of what was read before; the tables keep their
    // room, so that reading input after input asks for no memory once they are large enough.
    void Read(std::string_view bytes, int codePage);

    // The value as the profile function returns it, or nothing for a missing section or key or
    // an entry without '='.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // The listed key names of the first section of that name, in file order, into `out`.
    void KeyNames(std::string_view section, std::vector<std::string_view>& out) const;
    bool HasSection(std::string_view section) const;

    // Every header name and every entry name in file order, for choosing questions.
    const std::vector<std::string_view>& SectionNames() const { return m_sectionNames; }
    void EntryNames(std::string_view section, std::vector<std::string_view>& out) const;

  private:
    // Views of the text read, and of its copy with the names folded.
    struct Line {
        bool header = false;
        std::string_view name;    // header name or entry name
        std::string_view folded;  // the name as compared: ASCII letters in lower case
        std::string_view value;   // entry value, quotes still on
        bool hasValue = false;
    };
    struct Range {
        size_t begin = 0, end = 0;  // indexes into m_lines
    };

    // Writes the name folded into `out`, which has room for it.
    void Fold(std::string_view name, char* out) const;
    // The lines of the first section of that name (header excluded), walked from the top of the
    // file; empty when there is none.
    Range FirstSection(std::string_view section, bool* found) const;

    bool IsLead(char c) const { return (*m_lead)[static_cast<unsigned char>(c)]; }

    const std::array<bool, 256>* m_lead =
        nullptr;  // by byte: whether it leads a double-byte character
    std::string m_text;
    std::string m_folded;  // m_text with each name folded in place
    std::vector<Line> m_lines;
    std::vector<std::string_view> m_sectionNames;
    // The name asked, folded; kept from question to question for its room.
    mutable std::string m_wantedSection, m_wantedKey;
    // The section last walked to (its name folded), and where it was.
    mutable bool m_walked = false;
    mutable std::string m_walkedName;
    mutable bool m_walkedFound = false;
    mutable Range m_walkedRange;
};

}  // namespace fuzzing
