// The system's side of the conversions through iconv: code page N is iconv's "CP<N>", except for
// the ISO 8859 and ASCII code pages, which iconv knows by those names.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/codepage_system.h"
#include "platform/iconv_posix.h"

namespace mapweld::system {

namespace {

std::string IconvName(int codePage) {
    if (codePage == 20127) return "ASCII";
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

std::string Utf32LE(char32_t c) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return bytes;
}

// The two descriptors of a code page, opened once per thread.
struct Pair {
    explicit Pair(int codePage)
        : to(IconvName(codePage).c_str(), "UTF-32LE"),
          from("UTF-32LE", IconvName(codePage).c_str()) {}
    Iconv to;
    Iconv from;
};

Pair& PairFor(int codePage) {
    static std::unordered_map<int, std::unique_ptr<Pair>> pairs;  // under codepage.cpp's lock
    std::unique_ptr<Pair>& pair = pairs[codePage];
    if (!pair) pair = std::make_unique<Pair>(codePage);
    return *pair;
}

}  // namespace

bool CanConvert(int codePage) {
    Pair& pair = PairFor(codePage);
    return pair.to.Ok() && pair.from.Ok();
}

// iconv approximates some characters (U+301C to the bytes of U+FF5E): only a character that
// converts back to itself is held by the code page.
bool EncodeCharacter(char32_t c, int codePage, std::string& bytes) {
    Pair& pair = PairFor(codePage);
    const std::string unit = Utf32LE(c);
    std::string back;
    return pair.to.ConvertAll(unit, bytes) && pair.from.ConvertAll(bytes, back) && back == unit;
}

bool DecodeCharacter(std::string_view unit, int codePage, char32_t& c) {
    std::string utf32;
    if (!PairFor(codePage).from.ConvertAll(unit, utf32) || utf32.size() != 4) return false;
    c = 0;
    for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(utf32[i]);
    return true;
}

}  // namespace mapweld::system
