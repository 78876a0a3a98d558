// The wizard on a monitor of another scale.
#include "app/mapweld_dlg_win.h"

void CMapweldDlg::OnDpiChanged(UINT dpi, const RECT& suggested) {
    CDialog::OnDpiChanged(dpi, suggested);  // the frame, the buttons and the three pages

    // Pages sit at the frame's top-left corner, which has moved with the new layout.
    RECT frame{};
    ::GetWindowRect(GetDlgItem(IDC_STATIC_FRAME), &frame);
    ScreenToClient(frame);
    for (CWnd* pPage : {static_cast<CWnd*>(&m_stepImd), static_cast<CWnd*>(&m_stepOption),
                        static_cast<CWnd*>(&m_stepOutput)}) {
        if (pPage->GetSafeHwnd() == nullptr) continue;
        pPage->SetWindowPos(nullptr, frame.left, frame.top, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_icons.Set(m_hWnd, IDR_MAINFRAME, dpi);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
