// A second reader of the profile layout, written the slow and obvious way: the text is split into
// lines once, and every question walks those lines from the top, as the platform's profile
// function walks the file. The profile fuzz target asks it and our indexed reader the same
// questions; any difference is a fault in one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

class WalkedProfile {
  public:
    WalkedProfile(std::string_view bytes, int codePage);

    // The value as the profile function returns it, or nothing for a missing section or key or
    // an entry without '='.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The listed key names of the first section of that name, in file order.
    std::vector<std::string> KeyNames(std::string_view section) const;
    bool HasSection(std::string_view section) const;

    // Every header name and every entry name in file order, for choosing questions.
    const std::vector<std::string>& SectionNames() const { return m_sectionNames; }
    std::vector<std::string> EntryNames(std::string_view section) const;

  private:
    struct Line {
        bool header = false;
        std::string name;    // header name or entry name
        std::string folded;  // the name as compared: ASCII letters in lower case
        std::string value;   // entry value, quotes still on
        bool hasValue = false;
    };
    struct Range {
        size_t begin = 0, end = 0;  // indexes into m_lines
    };

    std::string Folded(std::string_view name) const;
    // The lines of the first section of that name (header excluded), walked from the top of the
    // file; empty when there is none.
    Range FirstSection(std::string_view section, bool* found) const;

    int m_codePage;
    std::vector<Line> m_lines;
    std::vector<std::string> m_sectionNames;
};

}  // namespace fuzzing
