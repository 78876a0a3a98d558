// What the conversions of codepage.cpp ask of the system, one character at a time:
// codepage_posix.cpp answers through iconv, codepage_win.cpp through the Windows conversion
// functions. Callers cache the answers.
#pragma once

#include <string>
#include <string_view>

namespace mapweld::system {

// Whether the system can convert between the code page and Unicode.
bool CanConvert(int codePage);

// The bytes of character `c` (below U+10000, not a surrogate) in the code page, only when the
// code page holds it as itself: a character that would merely be approximated (U+301C WAVE DASH
// by the bytes of U+FF5E, U+00A5 YEN SIGN by '\') gives false.
bool EncodeCharacter(char32_t c, int codePage, std::string& bytes);

// The one character that `unit` (a single byte, or a lead byte with its trail byte) stands for in
// the code page; false when it stands for none.
bool DecodeCharacter(std::string_view unit, int codePage, char32_t& c);

}  // namespace mapweld::system
