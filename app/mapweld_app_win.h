// The application object: runs the wizard once and ends the program when it closes.
#pragma once

#include "wingui/wnd_win.h"

class CMapweldApp : public CWinApp {
  public:
    // Makes the wizard the main window and runs it modally; always FALSE.
    BOOL InitInstance() override;
    // A message box: out of memory, or an internal error with the exception's own text.
    void ReportUncaughtException() override;
};

extern CMapweldApp theApp;
