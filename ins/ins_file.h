// An .ins file parsed once: the parts it holds, the lists of the parts the conversion reads
// (patch names, note names, instrument definitions) and their lines, as pieces of its text.
//
// The layout: a line whose first non-blank character is '.' opens a part, "[Name]" opens a list
// inside the part (the name runs to the last ']' of the line, so it may hold brackets), other
// lines are "key=value", split at the first '='. A line whose first non-blank character is ';' is
// a comment; a ';' anywhere else is text, as names hold it. The text is in the code page of the
// conversion: '=' and ']' inside a double-byte character are no delimiters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mapweld {

// The parts the conversion reads; the others (controller, RPN and NRPN names, and any part it does
// not know) are read and left.
enum class InsPart { PatchNames, NoteNames, InstrumentDefinitions };
constexpr size_t kInsParts = 3;

// Whether a text holds a ".Instrument Definitions" part: what tells an .ins file.
bool HasInstrumentDefinitionsPart(std::string_view text);

class CInsFile {
  public:
    // A line of a list: its key and value, trimmed; `hasValue` false for a line without '='.
    struct Line {
        std::string_view key;
        std::string_view value;
        bool hasValue;
    };
    // A list of a part. A list opened again under the same name goes on where it stopped: its
    // lines are the lines of every opening, in file order. A file holds millions of lines: each
    // is kept as four offsets into the text, and read as a Line.
    class List {
      public:
        std::string_view name;
        size_t size() const { return m_lines.size(); }
        Line operator[](size_t i) const {
            const Packed& line = m_lines[i];
            return {std::string_view(m_pText + line.key, line.keyLength),
                    std::string_view(m_pText + line.value, line.valueLength), line.hasValue != 0};
        }

      private:
        friend class CInsFile;
        struct Packed {
            uint32_t key, keyLength, value;
            uint32_t valueLength : 31;
            uint32_t hasValue : 1;
        };
        const char* m_pText = nullptr;
        std::vector<Packed> m_lines;
    };
    static constexpr uint32_t npos = UINT32_MAX;

    // Parses the text (in `codePage`) of the file at `path`, which only names it.
    static std::unique_ptr<CInsFile> Parse(std::string path, std::string text, int codePage);

    CInsFile(const CInsFile&) = delete;
    CInsFile& operator=(const CInsFile&) = delete;

    const std::string& Path() const { return m_strPath; }
    int CodePage() const { return m_nCodePage; }
    // The lists of a part in the order they were first opened.
    const std::vector<List>& Lists(InsPart part) const {
        return m_parts[static_cast<size_t>(part)].lists;
    }
    // The list of that name (compared exactly) in the part, or npos.
    uint32_t Find(InsPart part, std::string_view name) const;

  private:
    CInsFile() = default;
    struct Part {
        std::vector<List> lists;
        std::unordered_map<std::string_view, uint32_t> byName;
    };

    std::string m_strPath;
    int m_nCodePage = 0;
    std::string m_text;  // every view points into it; it never changes after the parse
    std::array<Part, kInsParts> m_parts;
};

}  // namespace mapweld
