// The program's entry: the application object does the rest.
#include "wingui/wnd_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    CWinApp* pApp = AfxGetApp();
    // InitInstance returning FALSE ends the program without a message loop of its own; the
    // wizard has none.
    if (pApp != nullptr) pApp->InitInstance();
    return 0;
}
