// The fonts of message boxes and captions, which are the system's (the non-client metrics), not
// the dialogs': they must draw Japanese. Under a Wine of another locale they do only with the
// font settings the release zip gives Wine users (res/wine-ms-pgothic.reg); the test
// gui_message_font_en_us runs this there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The pixels of `c` drawn in `hFont`, as a message box draws its text.
std::vector<DWORD> Drawn(HFONT hFont, wchar_t c) {
    const int kSize = 64;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = ::CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (hDC == nullptr || hBitmap == nullptr || pBits == nullptr) {
        ADD_FAILURE() << "no bitmap to draw in";
    } else {
        HGDIOBJ hOldBitmap = ::SelectObject(hDC, hBitmap);
        HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
        RECT rect{0, 0, kSize, kSize};
        ::FillRect(hDC, &rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetTextColor(hDC, RGB(0, 0, 0));
        ::SetBkMode(hDC, TRANSPARENT);
        ::DrawTextW(hDC, &c, 1, &rect, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
        ::GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(pBits);
        pixels.assign(p, p + kSize * kSize);
        ::SelectObject(hDC, hOldFont);
        ::SelectObject(hDC, hOldBitmap);
    }
    if (hBitmap) ::DeleteObject(hBitmap);
    if (hDC) ::DeleteDC(hDC);
    return pixels;
}

}  // namespace

// A font without a character draws the same box for all of them: characters of the wizard's
// messages and caption that come out alike are missing from the font and from every font it links.
TEST(MessageFont, MessageBoxesAndCaptionsDrawJapanese) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const struct {
        const char* what;
        const LOGFONTW& font;
    } rows[] = {
        {"the message font (message boxes)", metrics.lfMessageFont},
        {"the caption font (window captions)", metrics.lfCaptionFont},
    };
    // From "imdファイルを指定してください。" and the wizard's caption.
    const std::wstring characters = L"\u30D5\u30A1\u6307\u5B9A\u3092\u97F3\u6E90";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HFONT hFont = ::CreateFontIndirectW(&row.font);
        ASSERT_NE(hFont, nullptr);
        std::vector<std::vector<DWORD>> drawn;
        for (const wchar_t c : characters) drawn.push_back(Drawn(hFont, c));
        ::DeleteObject(hFont);
        for (size_t i = 0; i < drawn.size(); ++i) {
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                EXPECT_NE(drawn[i], drawn[j])
                    << "characters " << i << " and " << j << " look alike in "
                    << std::string(row.font.lfFaceName,
                                   row.font.lfFaceName + wcslen(row.font.lfFaceName));
            }
        }
    }
}
