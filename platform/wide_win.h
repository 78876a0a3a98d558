// UTF-8 <-> UTF-16 for the wide-character API. Paths and the system's messages travel through
// the core as UTF-8 on Windows and meet the system as UTF-16 only here.
#pragma once

#include <string>
#include <string_view>

namespace mapweld {

// Ill-formed input never fails: each bad UTF-8 sequence becomes U+FFFD, and each unpaired
// surrogate becomes U+FFFD in UTF-8.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Names between a code page (932 for the names the wizard shows and edits, whatever the system's
// ANSI code page) and the wide text of the controls, through the conversions of codepage.h, so
// that the wizard and the command line convert alike. A character the code page lacks becomes
// '?' and is added to `unconvertible`, if given; mapweld::UnconvertibleCharacters lists them
// once each, for a warning before a typed name is taken.
std::wstring CodePageToWide(std::string_view text, int codePage);
std::string WideToCodePage(std::wstring_view text, int codePage,
                           std::u32string* unconvertible = nullptr);

}  // namespace mapweld
