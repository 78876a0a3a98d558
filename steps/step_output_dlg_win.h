// Step 3: the output file, chosen in a save dialog and written by the main window's export.
#pragma once

#include <string>

#include "steps/step_event_win.h"
#include "wingui/wnd_win.h"
#include "res/resource.h"

// Holds nothing between exports: every press proposes the module's current name afresh.
class CStepOutputDlg : public CDialog, public CStepEvent {
  public:
    enum { IDD = IDD_STEP_OUTPUT };

    // The page reaches the wizard only through `host`, the wizard that owns the page.
    explicit CStepOutputDlg(CStepHost& host, CWnd* pParent = nullptr)
        : CDialog(IDD, pParent), m_host(host) {}

    void OnStepActivate(CWnd* pPrevious) override;
    void OnStepBack() override;
    void OnStepNext() override {}  // Next is disabled on this page

  protected:
    bool OnCommand(UINT nID, UINT nCode, HWND hControl) override;
    void OnExport();

  private:
    CStepHost& m_host;
};
