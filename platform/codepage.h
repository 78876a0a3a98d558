// The ANSI code page: the code page of every name the program reads and writes.
#pragma once

#include <string>
#include <string_view>

namespace mapweld {

// The ANSI code page in force: on Windows the system's (GetACP) unless overridden; elsewhere
// 932 (Shift-JIS), the code page of Velmar's files, unless overridden.
int AnsiCodePage();
// Overrides the code page for the rest of the run (the command line's --codepage); 0 goes back
// to the system's.
void SetAnsiCodePage(int codePage);
// The system's own ANSI code page, before any override: GetACP on Windows, 932 elsewhere.
int SystemCodePage();

// True when byte c starts a double-byte character in the code page.
bool IsLeadByte(int codePage, unsigned char c);

// Converts text in a byte-order-marked Unicode encoding to the code page; a character the code
// page lacks becomes '?'. The text is given without its byte-order mark.
enum class UnicodeForm { Utf8, Utf16LE, Utf16BE };
std::string UnicodeToAnsi(std::string_view text, UnicodeForm form, int codePage);

// Converts text in the code page to UTF-8, for showing names on a UTF-8 terminal. Bytes that do
// not convert become U+FFFD.
std::string AnsiToUtf8(std::string_view text, int codePage);

}  // namespace mapweld
