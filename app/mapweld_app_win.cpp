/*
 * Runs the program as one modal wizard, and puts an exception that nothing caught into a message
 * box.
 */
#include "app/mapweld_app_win.h"

#include <exception>
#include <new>
#include <string>

#include "app/mapweld_dlg_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"
#include "wingui/display_win.h"
#include "wingui/msgbox_win.h"

// The one application object. The main window, made later by GetMainDlg, is destroyed before it.
CMapweldApp theApp;

BOOL CMapweldApp::InitInstance() {
    display::InitCommonControls();
    CMapweldDlg* pDlg = GetMainDlg();
    m_pMainWnd = pDlg;
    pDlg->DoModal();
    return FALSE;
}

void CMapweldApp::ReportUncaughtException() {
    std::string text;
    try {
        // Rethrows the exception being handled to learn its type, so this must be called while one
        // is being handled; otherwise the program terminates. bad_alloc is caught first because it
        // is a std::exception too.
        throw;
    } catch (const std::bad_alloc&) {
        text = msg::kOutOfMemory;
    } catch (const std::exception& e) {
        text = std::string(msg::kInternalError) + "\n\n" + e.what();
    } catch (...) {
        text = std::string(msg::kInternalError) + "\n\n" + msg::why::kUnknownException;
    }
    AfxMessageBox(mapweld::Utf8ToWide(text), MB_OK | MB_ICONERROR);
}
