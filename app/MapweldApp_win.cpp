#include "app/MapweldApp_win.h"

#include "app/MapweldDlg_win.h"
#include "wingui/display_win.h"

// The one application object. The main window, made later by GetMainDlg, is destroyed before it.
CMapweldApp theApp;

BOOL CMapweldApp::InitInstance() {
    display::InitCommonControls();
    CMapweldDlg* pDlg = GetMainDlg();
    m_pMainWnd = pDlg;
    pDlg->DoModal();
    return FALSE;
}
