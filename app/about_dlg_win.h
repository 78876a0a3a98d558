// The About box: the icon, the version and an OK button that closes it.
#pragma once

#include "wingui/wnd_win.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
  public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg() : CDialog(IDD) {}
};
