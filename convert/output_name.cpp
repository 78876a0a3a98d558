#include "convert/output_name.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"

namespace mapweld {

namespace {

constexpr std::u32string_view kExtension = U".xml";

// The characters of well-formed UTF-8 (what CodePageToUtf8 gives).
std::u32string Characters(std::string_view utf8) {
    std::u32string characters;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        characters += c;
        i += length;
    }
    return characters;
}

std::string Utf8(std::u32string_view characters) {
    std::string utf8;
    for (const char32_t c : characters) utf8 += CharacterToUtf8(c);
    return utf8;
}

bool IsBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == U' ' || c == 0xA0 || c == 0x3000;
}

bool AllBlank(std::u32string_view characters) {
    for (const char32_t c : characters) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

bool IsForbidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
           std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos;
}

// Where the part of a name that Windows compares with its device names ends: the first dot.
size_t StemEnd(std::u32string_view name) { return std::min(name.find(U'.'), name.size()); }

// Whether Windows opens a device for the name: its part before the first dot, without the spaces
// before the dot, is a device name. Windows takes the superscript digits as digits there too.
bool NamesDevice(std::u32string_view name) {
    size_t end = StemEnd(name);
    while (end > 0 && name[end - 1] == U' ') --end;
    std::string stem;
    for (const char32_t c : name.substr(0, end)) {
        const char32_t digit = c == 0xB9 ? U'1' : c == 0xB2 ? U'2' : c == 0xB3 ? U'3' : c;
        if (digit >= 0x80) return false;  // a device name is ASCII
        stem += static_cast<char>(digit);
    }
    return IsReservedDeviceName(stem);
}

// A name of only blanks shows no name; one of nothing would be ".xml", a hidden file.
void ReplaceBlankName(std::u32string& name) {
    if (name.empty()) name = U"_";
    if (AllBlank(name)) name.assign(name.size(), U'_');
}

// Cuts the name to `size` characters. Cutting the end never makes a leading dot, but may leave
// only blanks or a device name ("CON_" cut to "CON"): cutting on past a device name ends it, as
// no device name is shorter than three characters.
void CutTo(std::u32string& name, size_t size) {
    name.resize(size);
    while (name.size() > 1 && NamesDevice(name)) name.pop_back();
    ReplaceBlankName(name);
}

}  // namespace

bool IsBlankName(std::string_view name, int codePage) {
    return AllBlank(Characters(CodePageToUtf8(name, codePage)));
}

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;  // 4 bytes: a surrogate pair
    }
    return units;
}

std::string ModuleFileName(std::string_view moduleName, int codePage, size_t room,
                           const NameLength& length) {
    std::u32string name = Characters(CodePageToUtf8(moduleName, codePage));
    ReplaceBlankName(name);
    for (char32_t& c : name) {
        if (IsForbidden(c)) c = U'_';
    }
    // "." and ".." name folders, and a name that starts with a dot is a hidden file.
    for (size_t i = 0; i < name.size() && name[i] == U'.'; ++i) name[i] = U'_';
    if (NamesDevice(name)) name.insert(StemEnd(name), U"_");

    // Every character takes one unit of length at least: a first cut that keeps the loop short
    // for a name of any size.
    if (name.size() > room) CutTo(name, std::max<size_t>(room, 1));
    std::string file = Utf8(name) + Utf8(kExtension);
    while (name.size() > 1 && length(file) > room) {
        CutTo(name, name.size() - 1);
        file = Utf8(name) + Utf8(kExtension);
    }
    return file;
}

namespace {

// Whether two paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), ec);
}

}  // namespace

OutputClash FindOutputClash(const std::string& output, const std::string& templatePath,
                            const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (SameFile(output, input)) return OutputClash::Input;
    }
    return SameFile(output, templatePath) ? OutputClash::Template : OutputClash::None;
}

}  // namespace mapweld
