/*
 * Adapts the wizard's dialogs to a display's DPI: looks up a window's DPI, loads icons for it and
 * recomputes dialog layouts from their templates. The layout class works in two steps. Capture
 * parses the DIALOGEX resource and pairs each control's rectangle with a child window. Apply then
 * turns those dialog units into pixels, using the font rebuilt for the requested DPI. Size gives
 * the client area for the same DPI, in the form WindowSizeForClient takes. Nothing is laid out
 * until a Capture has succeeded.
 */
#include "wingui/display_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>

namespace display {

namespace {

// A function of user32 that older systems lack, or null.
template <class Function>
Function User32Function(const char* name) {
    HMODULE hUser = ::GetModuleHandleW(L"user32.dll");
    return hUser
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(hUser, name)))
               : nullptr;
}

// Falls back to 96 both when there is no screen DC and when the reported value is not positive, so
// callers can scale by the result without checking for zero.
UINT SystemDpi() {
    HDC hScreen = ::GetDC(nullptr);
    const int dpi = hScreen ? ::GetDeviceCaps(hScreen, LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
    if (hScreen) ::ReleaseDC(nullptr, hScreen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

void InitCommonControls() {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&init);
}

UINT WindowDpi(HWND hWnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once per process; a null result is kept too, so older systems don't repeat the
    // search.
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && hWnd != nullptr) {
        // GetDpiForWindow returns 0 for an invalid window handle; that case falls through to the
        // system DPI.
        if (const UINT dpi = getDpiForWindow(hWnd)) return dpi;
    }
    return SystemDpi();
}

int SystemMetric(int nIndex, UINT dpi) {
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static const auto getSystemMetricsForDpi =
        User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi != nullptr) return getSystemMetricsForDpi(nIndex, dpi);
    // Without per-monitor DPI every window has the system's DPI, the one the metrics are for.
    return ::GetSystemMetrics(nIndex);
}

HICON LoadIconAtSize(UINT nID, int size) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nID),
                                           IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// The window is handed the new icons before Release destroys the old pair, so it never refers to a
// destroyed handle. On the first call the old handles are null and Release does nothing.
void CWindowIcons::Set(HWND hWnd, UINT nID, UINT dpi) {
    HICON hBig = LoadIconAtSize(nID, SystemMetric(SM_CXICON, dpi));
    HICON hSmall = LoadIconAtSize(nID, SystemMetric(SM_CXSMICON, dpi));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hBig));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));
    Release();  // the window shows the new ones now
    m_hBig = hBig;
    m_hSmall = hSmall;
}

void CWindowIcons::Release() {
    if (m_hBig) ::DestroyIcon(m_hBig);
    if (m_hSmall) ::DestroyIcon(m_hSmall);
    // Nulling the handles lets the destructor run after an explicit Release without destroying an
    // icon twice.
    m_hBig = m_hSmall = nullptr;
}

// ---- Dialog templates ----

namespace {

// Reads a dialog template (DLGTEMPLATEEX, the form windres writes for DIALOGEX) front to back.
class TemplateReader {
  public:
    TemplateReader(const BYTE* data, size_t size) : m_p(data), m_end(data + size) {}

    bool Ok() const { return m_bOk; }
    template <class T>
    T Read() {
        // A read past the end yields zero, leaves the position alone and clears m_bOk for good.
        // Callers can therefore read many fields in a row and check Ok once at the end.
        T value{};
        if (m_end - m_p < static_cast<ptrdiff_t>(sizeof(T))) {
            m_bOk = false;
            return value;
        }
        // Copied rather than dereferenced, because a field may lie at an address not aligned for
        // T.
        std::memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
        return value;
    }
    // A name or a number (0xFFFF and a WORD), or nothing (a single 0).
    void SkipNameOrOrdinal() {
        // This word is already the first character when a string follows: for "OK" it takes the O,
        // and ReadString consumes the K and the terminating 0.
        const WORD first = Read<WORD>();
        if (first == 0xFFFF) {
            Read<WORD>();
        } else if (first != 0) {
            ReadString();
        }
    }
    std::wstring ReadString() {
        std::wstring text;
        for (WORD c = Read<WORD>(); m_bOk && c != 0; c = Read<WORD>()) text += wchar_t(c);
        return text;
    }
    void Skip(size_t count) {
        if (static_cast<size_t>(m_end - m_p) < count) {
            m_bOk = false;
            return;
        }
        m_p += count;
    }
    void AlignTo(size_t alignment, const BYTE* start) {
        const size_t offset = static_cast<size_t>(m_p - start);
        // Padding from the template's start: at offset 50 with alignment 4 it skips 2 bytes, at
        // offset 52 none, thanks to the outer modulo.
        Skip((alignment - offset % alignment) % alignment);
    }

  private:
    const BYTE* m_p;
    const BYTE* m_end;
    bool m_bOk = true;
};

using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);
constexpr int kDialogDpiDisableAll = 0x0001;  // DDC_DISABLE_ALL

}  // namespace

void CDialogLayout::Capture(HWND hDlg, UINT nIDTemplate) {
    Release();
    m_hDlg = hDlg;
    // Stays false through every early return below, which makes Apply do nothing and Size return
    // {0, 0}.
    m_bValid = false;
    m_items.clear();

    HMODULE hModule = ::GetModuleHandleW(nullptr);
    HRSRC hInfo = ::FindResourceW(hModule, MAKEINTRESOURCEW(nIDTemplate), RT_DIALOG);
    HGLOBAL hData = hInfo ? ::LoadResource(hModule, hInfo) : nullptr;
    const auto* start = static_cast<const BYTE*>(hData ? ::LockResource(hData) : nullptr);
    if (start == nullptr) return;
    TemplateReader reader(start, ::SizeofResource(hModule, hInfo));

    if (reader.Read<WORD>() != 1 || reader.Read<WORD>() != 0xFFFF) return;  // not DIALOGEX
    reader.Read<DWORD>();                                                   // help id
    reader.Read<DWORD>();                                                   // extended style
    const DWORD style = reader.Read<DWORD>();
    const WORD count = reader.Read<WORD>();
    reader.Read<short>();  // x, y: where the dialog goes is its owner's business
    reader.Read<short>();
    m_size.cx = reader.Read<short>();
    m_size.cy = reader.Read<short>();
    reader.SkipNameOrOrdinal();  // menu
    reader.SkipNameOrOrdinal();  // class
    reader.ReadString();         // caption
    // Without DS_SETFONT the header carries no font fields, so there is no point size to scale.
    if (!(style & DS_SETFONT)) return;
    m_nPointSize = reader.Read<WORD>();
    reader.Read<WORD>();  // weight, italic, character set, face: the font the manager made
    reader.Skip(2);
    reader.ReadString();

    std::vector<RECT> units;
    for (WORD i = 0; i < count && reader.Ok(); ++i) {
        reader.AlignTo(sizeof(DWORD), start);
        reader.Skip(3 * sizeof(DWORD));  // help id, extended style, style
        RECT item;
        item.left = reader.Read<short>();
        item.top = reader.Read<short>();
        item.right = reader.Read<short>();  // width and height, kept as they are
        item.bottom = reader.Read<short>();
        reader.Read<DWORD>();              // id
        reader.SkipNameOrOrdinal();        // class
        reader.SkipNameOrOrdinal();        // text
        // The WORD gives the number of bytes that follow it, and is read before Skip moves on.
        reader.Skip(reader.Read<WORD>());  // creation data
        units.push_back(item);
    }
    if (!reader.Ok() || m_nPointSize <= 0) return;

    // Every control of the template is a child, in template order.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        children.push_back(h);
    }
    // Pairing is purely by position, so one extra or missing child would give controls their
    // neighbours' rectangles; a differing count rejects the template.
    if (children.size() != units.size()) return;
    for (size_t i = 0; i < units.size(); ++i) m_items.push_back({children[i], units[i]});

    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
    if (hFont == nullptr || ::GetObjectW(hFont, sizeof(m_font), &m_font) != sizeof(m_font)) return;
    m_bValid = true;

    static const auto setDialogDpiChangeBehavior =
        User32Function<SetDialogDpiChangeBehaviorFn>("SetDialogDpiChangeBehavior");
    // Reached only with a valid capture; otherwise Windows keeps its own DPI handling for the
    // dialog.
    if (setDialogDpiChangeBehavior != nullptr) {
        setDialogDpiChangeBehavior(hDlg, kDialogDpiDisableAll, kDialogDpiDisableAll);
    }
}

SIZE CDialogLayout::BaseUnits(UINT dpi) const {
    LOGFONTW font = m_font;
    // A negative height asks for character height without internal leading. 9 points gives -12 at
    // 96 DPI and -18 at 144.
    font.lfHeight = -::MulDiv(m_nPointSize, static_cast<int>(dpi), 72);
    HFONT hFont = ::CreateFontIndirectW(&font);
    HDC hDC = ::GetDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    // The average width of the Latin letters, rounded, and the line height: what the dialog
    // manager measures its font with.
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    ::GetTextExtentPoint32W(hDC, kLetters, 52, &letters);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(hDC, &metrics);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    ::DeleteObject(hFont);
    // Dividing by 26 and then halving with +1 rounds the average over 52 letters: a width of 338
    // gives 13, then 7.
    return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

SIZE CDialogLayout::Size(UINT dpi) const {
    if (!m_bValid) return {0, 0};
    const SIZE base = BaseUnits(dpi);
    // One horizontal base unit spans 4 dialog units, one vertical 8: a width of 200 with a base of
    // 6 is 300 pixels.
    return {::MulDiv(m_size.cx, base.cx, 4), ::MulDiv(m_size.cy, base.cy, 8)};
}

void CDialogLayout::Apply(UINT dpi) {
    if (!m_bValid || !::IsWindow(m_hDlg)) return;
    LOGFONTW font = m_font;
    font.lfHeight = -::MulDiv(m_nPointSize, static_cast<int>(dpi), 72);
    HFONT hFont = ::CreateFontIndirectW(&font);
    // Leaving before any control is touched keeps the previous font and layout intact.
    if (hFont == nullptr) return;
    const SIZE base = BaseUnits(dpi);

    for (const Item& item : m_items) {
        if (!::IsWindow(item.hWnd)) continue;
        ::SendMessageW(item.hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
        const int x = ::MulDiv(item.units.left, base.cx, 4);
        const int y = ::MulDiv(item.units.top, base.cy, 8);
        const int cx = ::MulDiv(item.units.right, base.cx, 4);
        const int cy = ::MulDiv(item.units.bottom, base.cy, 8);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        const LONG_PTR style = ::GetWindowLongPtrW(item.hWnd, GWL_STYLE);
        wchar_t className[16] = L"";
        ::GetClassNameW(item.hWnd, className, 16);
        if (_wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            flags |= SWP_NOSIZE;
        }
        ::SetWindowPos(item.hWnd, nullptr, x, y, cx, cy, flags);
    }
    // A top-level dialog is not resized here; its frame must be added to Size first.
    if (::GetWindowLongPtrW(m_hDlg, GWL_STYLE) & WS_CHILD) {
        ::SetWindowPos(m_hDlg, nullptr, 0, 0, ::MulDiv(m_size.cx, base.cx, 4),
                       ::MulDiv(m_size.cy, base.cy, 8), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hDlg, nullptr, TRUE);

    // Null on the first Apply, so the dialog manager's font is never deleted here.
    if (m_hFont) ::DeleteObject(m_hFont);  // no control uses it any more
    m_hFont = hFont;
}

void CDialogLayout::Release() {
    if (m_hFont) ::DeleteObject(m_hFont);
    m_hFont = nullptr;
}

bool WindowSizeForClient(HWND hWnd, SIZE client, UINT dpi, SIZE& window) {
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustWindowRectExForDpi =
        User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    // The width check also turns away the {0, 0} that Size returns without a valid capture.
    if (adjustWindowRectExForDpi == nullptr || client.cx <= 0) return false;
    RECT rect{0, 0, client.cx, client.cy};
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_EXSTYLE));
    if (!adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi)) return false;
    // The frame pushes left and top below zero, hence the differences: {-8, -31, 308, 208} gives
    // 316 by 239. On failure `window` is left untouched.
    window = {rect.right - rect.left, rect.bottom - rect.top};
    return true;
}

}  // namespace display
