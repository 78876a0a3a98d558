// The two text operations every piece of the exported XML passes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The entity that stands for `c` in the XML, or an empty view when `c` stands for itself.
constexpr std::string_view XmlEntity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return {};
    }
}

// The one escaping of a name: hands `emit` the text in order, as runs of bytes that stand for
// themselves (most names are one run) and the entities of `&`, `<`, `>` and `"` between them.
// Double-byte characters are never touched: none has a trail byte below 0x40. Whoever writes,
// measures or returns an escaped name goes through here.
template <class Emit>
void EscapeXmlInto(std::string_view text, Emit&& emit) {
    for (;;) {
        size_t run = 0;
        while (run < text.size() && XmlEntity(text[run]).empty()) ++run;
        if (run > 0) emit(text.substr(0, run));
        if (run == text.size()) return;
        emit(XmlEntity(text[run]));
        text.remove_prefix(run + 1);
    }
}

// `&`, `<`, `>` and `"` replaced by their entities; every other byte copied.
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
