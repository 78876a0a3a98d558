// How the wizard's dialogs meet the display: the visual styles of the common controls, the DPI
// of the monitor a window is on, and icons at the sizes that DPI needs.
//
// The functions of Windows 10 that take a DPI are looked up when first used, so that the program
// still starts on Windows 7; without them every window has the system's DPI.
#pragma once

#include <windows.h>

#include <vector>

#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

namespace display {

// Registers the control classes the dialogs use, from the common controls the manifest asks for
// (version 6, visual styles). Call once before the first dialog is made.
void InitCommonControls();

// The DPI of the monitor `hWnd` is on (per-monitor aware), else the system's.
UINT WindowDpi(HWND hWnd);
// A system metric (SM_CXICON, SM_CXSMICON, ...) at `dpi`.
int SystemMetric(int nIndex, UINT dpi);

// Icon `nID` of the program's resources at exactly `size` pixels square, picked from the sizes
// the icon holds (the nearest, scaled only when none matches). The caller destroys it.
HICON LoadIconAtSize(UINT nID, int size);

// The window's caption and taskbar icons, at the sizes its monitor's DPI needs. Owns the icons it
// gave the window; Set again after a DPI change replaces them.
class CWindowIcons {
  public:
    CWindowIcons() = default;
    CWindowIcons(const CWindowIcons&) = delete;
    CWindowIcons& operator=(const CWindowIcons&) = delete;
    ~CWindowIcons() { Release(); }

    void Set(HWND hWnd, UINT nID, UINT dpi);
    // Once the window is gone (or no longer shows them).
    void Release();

  private:
    HICON m_hBig = nullptr;
    HICON m_hSmall = nullptr;
};

// Lays a dialog made from a template out again at another DPI, the way the dialog manager lays
// it out when it makes the dialog at that DPI: the template's font at that DPI, and each control
// at the place and size the template gives in dialog units, measured in that font. (Windows 10
// would re-lay a per-monitor dialog out by itself; Capture turns that off, so that this is the
// one layout on every system.)
class CDialogLayout {
  public:
    CDialogLayout() = default;
    CDialogLayout(const CDialogLayout&) = delete;
    CDialogLayout& operator=(const CDialogLayout&) = delete;
    ~CDialogLayout() { Release(); }

    // Reads the dialog's template from the program's resources and pairs its controls with the
    // dialog's children, which are in template order while the dialog is being made
    // (WM_INITDIALOG). Without a readable template Apply does nothing.
    void Capture(HWND hDlg, UINT nIDTemplate);
    // Gives every control of the template the font and rectangle it has at `dpi`; a child dialog
    // also takes the template's size. An icon static keeps the size of its icon.
    void Apply(UINT dpi);
    // The template's size at `dpi`: the client area of a top-level dialog. {0, 0} when unknown.
    SIZE Size(UINT dpi) const;
    // Frees the font Apply made, once no control uses it any more.
    void Release();

  private:
    struct Item {
        HWND hWnd;
        RECT units;  // left, top, width, height in dialog units
    };
    SIZE BaseUnits(UINT dpi) const;

    HWND m_hDlg = nullptr;
    bool m_bValid = false;
    LOGFONTW m_font{};  // as the dialog manager made it; the height follows the DPI
    int m_nPointSize = 0;
    SIZE m_size{};  // the template's, in dialog units
    std::vector<Item> m_items;
    HFONT m_hFont = nullptr;  // made by Apply; the dialog manager's own font is left to it
};

// The window size whose client area is `client` at `dpi`, or false where the system cannot say.
bool WindowSizeForClient(HWND hWnd, SIZE client, UINT dpi, SIZE& window);

}  // namespace display
