// The two text operations every piece of the exported XML passes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `&`, `<`, `>` and `"` replaced by their entities; every other byte copied. Double-byte
// characters are never touched: none has a trail byte below 0x40.
std::string EscapeXml(std::string text);

// Appends one line: `indent` tabs (none when indent <= 0), the printf-style formatted text, CR LF.
// Text that enters through %s is copied and never read as a format.
void AppendXmlLine(std::string& out, int indent, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// How many times `what` stands in `text`, counted from the left without overlaps (as the
// placeholders are filled).
size_t CountOccurrences(std::string_view text, std::string_view what);
