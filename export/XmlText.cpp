/*
 * Escapes text for XML and appends formatted, tab-indented lines to a growing string.
 * AppendXmlLine first tries AppendSimpleFormat, which writes straight into the output, and turns
 * to vsnprintf when that meets a conversion it doesn't handle. Neither escapes its arguments, so
 * names have to pass through EscapeXml beforehand.
 */
#include "export/XmlText.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Works in a single pass, so the ampersand of an inserted entity is not escaped again; text that
// is already escaped would be, though. Apostrophes stay as they are, so the result suits attribute
// values in double quotes.
std::string EscapeXml(std::string text) {
    // Most names hold none of the four characters: hand them back as they are.
    const size_t first = text.find_first_of("&<>\"");
    if (first == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 16);
    out.append(text, 0, first);
    for (size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

namespace {

// Formats the conversions the export uses (%s, %d, %u, %%) without a round trip through a
// temporary buffer. Returns false, having appended nothing, for any other conversion.
bool AppendSimpleFormat(std::string& out, const char* format, va_list args) {
    // The length on entry lets the default case below cut off what earlier parts of the format
    // already appended.
    const size_t start = out.size();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            // Copies a whole stretch of plain text at once. p stops on its last character, so the
            // loop's own step lands on the next percent sign or the terminator.
            const char* run = p;
            while (p[1] != '\0' && p[1] != '%') ++p;
            out.append(run, static_cast<size_t>(p - run + 1));
            continue;
        }
        char digits[16];
        // A percent sign at the very end brings p to the terminator, which takes the default case
        // and returns before the loop can step past the end.
        switch (*++p) {
            case 's': {
                const char* text = va_arg(args, const char*);
                out += text ? text : "(null)";
                break;
            }
            case 'd': {
                const auto end = std::to_chars(digits, digits + sizeof digits, va_arg(args, int)).ptr;
                out.append(digits, end);
                break;
            }
            case 'u': {
                const auto end =
                    std::to_chars(digits, digits + sizeof digits, va_arg(args, unsigned)).ptr;
                out.append(digits, end);
                break;
            }
            case '%': out += '%'; break;
            default: out.resize(start); return false;
        }
    }
    return true;
}

}  // namespace

void AppendXmlLine(std::string& out, int indent, const char* format, ...) {
    if (indent > 0) out.append(static_cast<size_t>(indent), '\t');
    va_list args;
    va_start(args, format);
    // Both copies must be taken before AppendSimpleFormat runs, because it consumes args even when
    // it fails, and the measuring and printing passes each use up a list of their own.
    va_list measure;
    va_copy(measure, args);
    va_list print;
    va_copy(print, args);
    if (!AppendSimpleFormat(out, format, args)) {
        // Any other conversion goes through the C library's printf.
        const int needed = std::vsnprintf(nullptr, 0, format, measure);
        // A negative result is a formatting error: no text is added, yet the line end still is.
        // For "%5d" with 42, needed is 5, the buffer holds 6 for the terminator, and 5 characters
        // are appended.
        if (needed > 0) {
            std::vector<char> text(static_cast<size_t>(needed) + 1);
            std::vsnprintf(text.data(), text.size(), format, print);
            out.append(text.data(), static_cast<size_t>(needed));
        }
    }
    va_end(print);
    va_end(measure);
    va_end(args);
    out += "\r\n";
}
