#include "ins/ins_file.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/codepage.h"

namespace mapweld {

namespace {

// White space of the layout: single bytes only; no trail byte of a double-byte code page is one.
bool IsBlank(char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == ' '; }

std::string_view Trim(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size() && IsBlank(s[begin])) ++begin;
    size_t end = s.size();
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// Calls `line` with each line of the text, trimmed, empty ones left out. A line ends at CR or LF.
template <class Visit>
void ForEachLine(std::string_view text, Visit line) {
    // The next CR and the next LF are each searched for once the walk has passed the last one
    // found, so the text is searched once for each.
    const auto next = [&text](char c, size_t from) {
        const size_t found = text.find(c, from);
        return found == std::string_view::npos ? text.size() : found;
    };
    size_t nextCr = next('\r', 0);
    size_t nextLf = next('\n', 0);
    size_t pos = 0;
    while (pos < text.size()) {
        if (nextCr < pos) nextCr = next('\r', pos);
        if (nextLf < pos) nextLf = next('\n', pos);
        const size_t end = std::min(nextCr, nextLf);
        const std::string_view trimmed = Trim(text.substr(pos, end - pos));
        if (!trimmed.empty()) line(trimmed);
        pos = end + 1;
    }
}

// The part a part line (without its '.') opens, by its exact name; -1 for a part the conversion
// does not read.
int PartNamed(std::string_view name) {
    constexpr const char* kNames[kInsParts] = {"Patch Names", "Note Names",
                                               "Instrument Definitions"};
    for (size_t i = 0; i < kInsParts; ++i) {
        if (name == kNames[i]) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

bool HasInstrumentDefinitionsPart(std::string_view text) {
    // The part line is ASCII, and a line starts after CR or LF, which no trail byte is: the bytes
    // are searched as they are, and each find is checked to stand alone on a part line.
    constexpr std::string_view kName = "Instrument Definitions";
    const auto lineBlank = [&](size_t i) {
        return text[i] != '\r' && text[i] != '\n' && IsBlank(text[i]);
    };
    for (size_t at = text.find(kName); at != std::string_view::npos;
         at = text.find(kName, at + 1)) {
        size_t before = at;
        while (before > 0 && lineBlank(before - 1)) --before;
        if (before == 0 || text[before - 1] != '.') continue;
        --before;
        while (before > 0 && lineBlank(before - 1)) --before;
        if (before > 0 && text[before - 1] != '\r' && text[before - 1] != '\n') continue;
        size_t after = at + kName.size();
        while (after < text.size() && lineBlank(after)) ++after;
        if (after == text.size() || text[after] == '\r' || text[after] == '\n') return true;
    }
    return false;
}

uint32_t CInsFile::Find(InsPart part, std::string_view name) const {
    const Part& p = m_parts[static_cast<size_t>(part)];
    const auto found = p.byName.find(name);
    return found == p.byName.end() ? npos : found->second;
}

std::unique_ptr<CInsFile> CInsFile::Parse(std::string path, std::string text, int codePage) {
    // Offsets take 31 bits; reads stop far below this.
    if (text.size() >= (size_t(1) << 31)) throw std::length_error(".ins text of 2 GB or more");
    std::unique_ptr<CInsFile> file(new CInsFile());
    file->m_strPath = std::move(path);
    file->m_nCodePage = codePage;
    file->m_text = std::move(text);
    const std::array<bool, 256>& lead = LeadBytes(codePage);
    Part* part = nullptr;  // a part the conversion reads
    uint32_t list = npos;  // the list of `part` that takes the lines
    ForEachLine(file->m_text, [&](std::string_view line) {
        if (line[0] == ';') return;
        if (line[0] == '.') {
            const int number = PartNamed(Trim(line.substr(1)));
            part = number < 0 ? nullptr : &file->m_parts[static_cast<size_t>(number)];
            list = npos;
            return;
        }
        // The first '=' and the last ']' outside double-byte characters. Most lines are
        // "N=Name": an '=' with only single bytes before it is the first one (no trail byte is
        // an '='), and only a list line needs its ']'.
        size_t equals = line.find('=');
        size_t close = std::string_view::npos;
        bool plain = line[0] != '[';
        for (size_t i = 0; plain && i < std::min(equals, line.size()); ++i)
            plain = static_cast<unsigned char>(line[i]) < 0x80;
        if (!plain) {
            equals = std::string_view::npos;
            for (size_t i = 0; i < line.size(); ++i) {
                const auto c = static_cast<unsigned char>(line[i]);
                if (lead[c] && i + 1 < line.size()) {
                    ++i;
                    continue;
                }
                if (c == '=' && equals == std::string_view::npos) equals = i;
                if (c == ']') close = i;
            }
        }
        if (line[0] == '[' && close != std::string_view::npos) {
            if (!part) return;
            const std::string_view name = Trim(line.substr(1, close - 1));
            const auto [at, added] =
                part->byName.try_emplace(name, static_cast<uint32_t>(part->lists.size()));
            if (added) {
                part->lists.emplace_back();
                part->lists.back().name = name;
                part->lists.back().m_pText = file->m_text.data();
            }
            list = at->second;
            return;
        }
        if (list == npos) return;  // outside a list of a part that is read
        // The text is under 2 GB (reads are limited far below), so offsets take 31 bits.
        const auto at = [&](std::string_view piece) {
            return static_cast<uint32_t>(piece.data() - file->m_text.data());
        };
        const auto length = [](std::string_view piece) {
            return static_cast<uint32_t>(piece.size());
        };
        std::vector<List::Packed>& lines = part->lists[list].m_lines;
        if (equals == std::string_view::npos) {
            lines.push_back({at(line), length(line), at(line), 0, 0});
        } else {
            const std::string_view key = Trim(line.substr(0, equals));
            const std::string_view value = Trim(line.substr(equals + 1));
            lines.push_back({at(key), length(key), at(value), length(value), 1});
        }
    });
    return file;
}

}  // namespace mapweld
