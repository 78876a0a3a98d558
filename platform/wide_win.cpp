/*
 * Converts between wide strings and bytes. The UTF-8 pair calls the Windows API twice, first for
 * the length and then to fill a string of that size. The code page pair only copies code units and
 * leaves the conversion to codepage.h.
 */
#include "platform/wide_win.h"

#include <windows.h>

#include <climits>

#include "platform/codepage.h"

namespace mapweld {

std::wstring Utf8ToWide(std::string_view text) {
    // The API takes the length as an int and treats 0 as an error.
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return std::string();
    const int size = static_cast<int>(text.size());
    // The explicit length keeps a terminator out of the count: one "あ" gives 3. CP_UTF8 requires
    // the last two arguments to be null.
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

// wchar_t is one UTF-16 code unit on Windows.
std::wstring CodePageToWide(std::string_view text, int codePage) {
    const std::u16string utf16 = CodePageToUtf16(text, codePage);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string WideToCodePage(std::wstring_view text, int codePage, std::u32string* unconvertible) {
    // Surrogate pairs stay two units in this copy.
    const std::u16string utf16(text.begin(), text.end());
    return Utf16ToCodePage(utf16, codePage, unconvertible);
}

}  // namespace mapweld
