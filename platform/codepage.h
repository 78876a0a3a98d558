// Code pages: the code page names are read in, the conversions between code pages and Unicode,
// and the test for UTF-8 text saved without a byte-order mark.
//
// Every conversion here gives the same bytes on every build: UTF-8 and UTF-16 are decoded by our
// own code (each ill-formed part becomes one '?'), and the system (iconv, or the Windows
// conversion functions) is asked only which bytes one character has in a code page, and which
// character one byte or byte pair stands for. A character is only ever written as itself: one
// that a code page lacks becomes '?', never a look-alike (no best-fit mapping).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mapweld {

// Shift-JIS as Windows defines it (code page 932): the encoding of Velmar's module files and of
// imd files without a byte-order mark, on every system.
constexpr int kShiftJisCodePage = 932;
constexpr int kUtf8CodePage = 65001;

// Whether imd files can be read in the code page: one of the ASCII-compatible code pages both
// builds know (CodePageList) that this system can convert.
bool CodePageUsable(int codePage);
// A few usable code pages with what they are for, for messages: "932 (Japanese, Shift-JIS),
// 65001 (UTF-8), ...".
std::string CodePageList();

// Letter case of ASCII letters only: the names of the profile layout, the imd keywords and the
// names of encodings fold A-Z and a-z, no other letter. A caller that compares double-byte text
// keeps trail bytes out of it.
constexpr char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string ToUpperAscii(std::string_view text);
// Whether the two are the same bytes but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when byte c starts a double-byte character in the code page.
bool IsLeadByte(int codePage, unsigned char c);
// The same for every byte at once (indexed by the byte), for readers that ask byte by byte.
const std::array<bool, 256>& LeadBytes(int codePage);

// The Unicode encodings that a text names by the byte-order mark it starts with.
enum class UnicodeForm { Utf8, Utf16LE, Utf16BE };
struct ByteOrderMark {
    UnicodeForm form;
    size_t length;  // in bytes: 3 for UTF-8, 2 for UTF-16
};
// The byte-order mark the bytes start with, if any.
std::optional<ByteOrderMark> FindByteOrderMark(std::string_view bytes);

// Whether bytes without a byte-order mark are UTF-8 text: valid UTF-8 throughout, with at least
// one multi-byte sequence. Shift-JIS text never is in practice: its lead bytes 0x81-0x9F cannot
// start a UTF-8 sequence, and a text of only E0-EF lead bytes would need every trail byte to be a
// continuation byte (0x80-0xBF) in just the right places.
bool IsUnmarkedUtf8(std::string_view bytes);

// Converts text in a byte-order-marked Unicode encoding to the code page; a character the code
// page lacks becomes '?'. The text is given without its byte-order mark.
std::string UnicodeToAnsi(std::string_view text, UnicodeForm form, int codePage);

// Converts text from one code page to another. A character the target lacks becomes '?' and is
// added to `unconvertible`, if given (once per occurrence); bytes that are no character of the
// source code page become '?' as well. Text is returned unchanged when the code pages are equal.
std::string ConvertCodePage(std::string_view text, int from, int to,
                            std::u32string* unconvertible = nullptr);

// The same between a code page and UTF-8 or UTF-16 (the system's wide text on Windows).
// Decoding writes U+FFFD for bytes that are no character of the code page; encoding writes '?' for
// ill-formed UTF-8 or UTF-16 (a lone surrogate) and for a character the code page lacks.
std::string Utf8ToCodePage(std::string_view utf8, int codePage,
                           std::u32string* unconvertible = nullptr);
std::string CodePageToUtf8(std::string_view text, int codePage);
std::string Utf16ToCodePage(std::u16string_view utf16, int codePage,
                            std::u32string* unconvertible = nullptr);
std::u16string CodePageToUtf16(std::string_view text, int codePage);

// The characters of a Unicode text that the code page cannot hold, each once, in the order they
// first occur (the wizard's warning before it takes a typed name).
std::u32string UnconvertibleCharacters(std::u16string_view utf16, int codePage);

// Converts text in the code page to UTF-8, for showing names on a UTF-8 terminal. Bytes that do
// not convert become U+FFFD. The same as CodePageToUtf8.
std::string AnsiToUtf8(std::string_view text, int codePage);

// The one character that `unit` stands for in the code page: a single byte, or a lead byte with
// its trail byte, answered from the same tables as the conversions above, so that every build
// reads a unit alike. False when the unit is no character of the code page (an unassigned pair, a
// lead byte alone, a trail byte below 0x40).
bool DecodeCodePageUnit(std::string_view unit, int codePage, char32_t& c);

// One character as UTF-8 (for messages); U+FFFD for what is no character.
std::string CharacterToUtf8(char32_t c);

}  // namespace mapweld
