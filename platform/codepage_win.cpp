// Code page conversions through the system's own tables.
#include <windows.h>

#include <string>

#include "platform/codepage.h"

namespace mapweld {

int SystemCodePage() { return static_cast<int>(GetACP()); }

namespace {

// The system's calls take int sizes; longer texts go in pieces of this many units.
constexpr size_t kPiece = size_t(1) << 24;

// Wide text to the code page. Without best-fit mapping a character the code page lacks becomes
// '?' instead of a look-alike (U+301C WAVE DASH stays '?', not the byte pair of U+FF5E).
void AppendWideAsAnsi(const wchar_t* text, size_t length, int codePage, std::string& out) {
    while (length > 0) {
        size_t piece = length < kPiece ? length : kPiece;
        if (piece < length && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF) --piece;
        const int n = static_cast<int>(piece);
        DWORD flags = WC_NO_BEST_FIT_CHARS;
        const char* defaultChar = "?";
        int size = WideCharToMultiByte(codePage, flags, text, n, nullptr, 0, defaultChar, nullptr);
        if (size == 0) {  // code pages such as UTF-8 take neither the flag nor a default character
            flags = 0;
            defaultChar = nullptr;
            size = WideCharToMultiByte(codePage, flags, text, n, nullptr, 0, nullptr, nullptr);
        }
        if (size > 0) {
            const size_t at = out.size();
            out.resize(at + size);
            WideCharToMultiByte(codePage, flags, text, n, &out[at], size, defaultChar, nullptr);
        } else {
            out.append(piece, '?');
        }
        text += piece;
        length -= piece;
    }
}

// Bytes in a code page to wide text; false when the system refuses some of them (only with
// MB_ERR_INVALID_CHARS).
bool WideFromBytes(const char* text, size_t length, UINT codePage, DWORD flags,
                   std::wstring& wide) {
    wide.clear();
    while (length > 0) {
        size_t piece = length < kPiece ? length : kPiece;
        // A UTF-8 sequence is not cut: a piece does not end before a continuation byte.
        if (codePage == CP_UTF8)
            for (int back = 0; back < 3 && piece < length &&
                               (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80;
                 ++back)
                --piece;
        const int n = static_cast<int>(piece);
        int size = MultiByteToWideChar(codePage, flags, text, n, nullptr, 0);
        if (size <= 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
            flags = 0;  // code pages such as 50220 take no flags
            size = MultiByteToWideChar(codePage, flags, text, n, nullptr, 0);
        }
        if (size <= 0) return false;
        const size_t at = wide.size();
        wide.resize(at + size);
        MultiByteToWideChar(codePage, flags, text, n, &wide[at], size);
        text += piece;
        length -= piece;
    }
    return true;
}

}  // namespace

std::string UnicodeToAnsi(std::string_view text, UnicodeForm form, int codePage) {
    std::wstring wide;
    if (form == UnicodeForm::Utf8) {
        // Each ill-formed UTF-8 sequence becomes U+FFFD, which the code page writes as '?'.
        WideFromBytes(text.data(), text.size(), CP_UTF8, 0, wide);
    } else {
        wide.assign(text.size() / 2, L'\0');
        for (size_t i = 0; i < wide.size(); ++i) {
            const unsigned char a = text[2 * i], b = text[2 * i + 1];
            wide[i] =
                static_cast<wchar_t>(form == UnicodeForm::Utf16BE ? (a << 8) | b : (b << 8) | a);
        }
    }
    std::string out;
    AppendWideAsAnsi(wide.data(), wide.size(), codePage, out);
    if (form != UnicodeForm::Utf8 && text.size() % 2 != 0)
        out += '?';  // half a character at the end
    return out;
}

std::string AnsiToUtf8(std::string_view text, int codePage) {
    std::string out;
    auto appendUtf8 = [&out](const std::wstring& wide) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
        if (size <= 0) return;
        const size_t at = out.size();
        out.resize(at + size);
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[at], size,
                            nullptr, nullptr);
    };
    // The whole text at once when all of it is valid; otherwise character by character, so that
    // only the bytes that do not convert become U+FFFD.
    std::wstring wide;
    if (WideFromBytes(text.data(), text.size(), codePage, MB_ERR_INVALID_CHARS, wide)) {
        appendUtf8(wide);
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        if (i + 1 < text.size() && IsLeadByte(codePage, static_cast<unsigned char>(text[i])) &&
            static_cast<unsigned char>(text[i + 1]) >= 0x40)
            length = 2;
        std::wstring one;
        if (WideFromBytes(text.data() + i, length, codePage, MB_ERR_INVALID_CHARS, one))
            appendUtf8(one);
        else
            out += "\xEF\xBF\xBD";
        i += length;
    }
    return out;
}

}  // namespace mapweld
