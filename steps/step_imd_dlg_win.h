// Step 1: the files to convert (imd, .ins and MIDNAM), collected from the open dialog and from
// shell drops.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "steps/step_event_win.h"
#include "wingui/wnd_win.h"
#include "res/resource.h"

// The list box is the only store of the chosen paths: full paths in the order they were added,
// no two equal when letter case is ignored. Only Clear and Start over remove them.
class CStepImdDlg : public CDialog, public CStepEvent {
  public:
    enum { IDD = IDD_STEP_IMD };

    // The page reaches the wizard only through `host`, the wizard that owns the page.
    explicit CStepImdDlg(CStepHost& host, CWnd* pParent = nullptr)
        : CDialog(IDD, pParent), m_host(host) {}

    // Empties the list: the Clear button, and the wizard's Start over.
    void OnClear();

    void OnStepActivate(CWnd* pPrevious) override;
    void OnStepNext() override;

    CListBox m_listFiles;

  protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCommand(UINT nID, UINT nCode, HWND hControl) override;

    void OnAdd();
    void OnDropFiles(HDROP hDropInfo);

  private:
    // Appends the path unless the list already holds it in any letter case; nothing is reported.
    void AddPath(const std::wstring& strPath);
    // Adds each path by that rule, then fits the sideways scrolling and repaints the list.
    void AddPaths(const std::vector<std::wstring>& paths);
    CStepHost& m_host;
};
