// The system's side of the conversions through the Windows conversion functions.
#include <windows.h>

#include <string>

#include "platform/codepage_system.h"

namespace mapweld::system {

bool CanConvert(int codePage) {
    return codePage > 0 && codePage < 65536 && IsValidCodePage(static_cast<UINT>(codePage));
}

// Without best-fit mapping, and with a check that the bytes read back as the same character: a
// character the code page lacks is not replaced by a look-alike.
bool EncodeCharacter(char32_t c, int codePage, std::string& bytes) {
    const wchar_t wide = static_cast<wchar_t>(c);
    char buffer[8];
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, &wide,
                                         1, buffer, sizeof buffer, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    wchar_t back[4];
    const int count = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, buffer,
                                          size, back, 4);
    if (count != 1 || back[0] != wide) return false;
    bytes.assign(buffer, static_cast<size_t>(size));
    return true;
}

bool DecodeCharacter(std::string_view unit, int codePage, char32_t& c) {
    wchar_t wide[4];
    const int count = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS,
                                          unit.data(), static_cast<int>(unit.size()), wide, 4);
    if (count != 1) return false;
    c = static_cast<char16_t>(wide[0]);
    return true;
}

}  // namespace mapweld::system
