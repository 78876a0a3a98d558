/*
 * Builds escaped names and formatted lines as strings, and counts placeholders; EscapeXml joins
 * the pieces that EscapeXmlInto emits.
 */
#include "export/xml_text.h"

#include <cstdarg>
#include <cstdio>

std::string EscapeXml(std::string text) {
    // Most names hold none of the four characters: hand them back as they are.
    if (text.find_first_of("&<>\"") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 16);
    EscapeXmlInto(text, [&out](std::string_view piece) { out += piece; });
    return out;
}

void AppendXmlLine(std::string& out, int indent, const char* format, ...) {
    if (indent > 0) out.append(static_cast<size_t>(indent), '\t');
    va_list args;
    va_start(args, format);
    va_list print;
    // The measuring call uses up `args`, so the writing call needs its own copy.
    va_copy(print, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    if (needed > 0) {
        const size_t at = out.size();
        // One byte more than the text, for the terminating NUL that vsnprintf writes; the last
        // resize drops it again.
        out.resize(at + static_cast<size_t>(needed) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(needed) + 1, format, print);
        out.resize(at + static_cast<size_t>(needed));
    }
    va_end(print);
    va_end(args);
    out += "\r\n";
}

size_t CountOccurrences(std::string_view text, std::string_view what) {
    size_t count = 0;
    // The search resumes behind the whole match, so "aa" counts once in "aaa".
    for (size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}
