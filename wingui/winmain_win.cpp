// The program's entry: the application object does the rest. An exception that escapes it ends
// the program with status 1, once the application object has told the user.
#include "wingui/wnd_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    try {
        CWinApp* pApp = AfxGetApp();
        // InitInstance returning FALSE ends the program without a message loop of its own; the
        // wizard has none.
        if (pApp != nullptr) pApp->InitInstance();
    } catch (...) {
        AfxReportUncaughtException();
        return 1;
    }
    return 0;
}
