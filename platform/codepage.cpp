// The code page in force and the lead bytes of the double-byte code pages. The conversions are in
// codepage_posix.cpp and codepage_win.cpp.
#include "platform/codepage.h"

namespace mapweld {

namespace {
int overrideCodePage = 0;  // 0: none, the system's code page applies
}  // namespace

int AnsiCodePage() { return overrideCodePage != 0 ? overrideCodePage : SystemCodePage(); }

void SetAnsiCodePage(int codePage) { overrideCodePage = codePage; }

// Both builds use these tables rather than asking the system, so that a file parses the same on
// Linux and on Windows.
bool IsLeadByte(int codePage, unsigned char c) {
    switch (codePage) {
        case 932:  // Shift-JIS
            return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        case 936:  // simplified Chinese (GBK)
        case 949:  // Korean (Unified Hangul Code)
        case 950:  // traditional Chinese (Big5)
            return c >= 0x81 && c <= 0xFE;
        default:  // single-byte code pages
            return false;
    }
}

}  // namespace mapweld
