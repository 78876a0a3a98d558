// CDialog's answers to a change of the monitor's scale.
#include "wingui/wnd_win.h"

void CDialog::OnDpiChanged(UINT dpi, const RECT& suggested) {
    m_layout.Apply(dpi);
    for (HWND hChild = GetWindow(GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (auto* pChild = dynamic_cast<CDialog*>(FromHandlePermanent(hChild)))
            pChild->OnDpiChanged(dpi, suggested);
    }
    if (!(GetStyle() & WS_CHILD)) {
        ::SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top,
                       suggested.right - suggested.left, suggested.bottom - suggested.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool CDialog::OnGetDpiScaledSize(UINT dpi, SIZE& size) {
    // The client area the template asks for at the new DPI, with the frame at that DPI, so that
    // the suggested rectangle of WM_DPICHANGED fits the new layout exactly.
    if (GetStyle() & WS_CHILD) return false;
    return display::WindowSizeForClient(m_hWnd, m_layout.Size(dpi), dpi, size);
}
