// Step 2: the module's name and folder, shown from the record and stored back by Next.
#pragma once

#include <string>
#include <vector>

#include "steps/step_event_win.h"
#include "wingui/wnd_win.h"
#include "res/resource.h"

// The two values live only in the edits until Next stores them; Back stores nothing.
class CStepOptionDlg : public CDialog, public CStepEvent {
  public:
    enum { IDD = IDD_STEP_OPTION };

    // The page reaches the wizard only through `host`, the wizard that owns the page.
    explicit CStepOptionDlg(CStepHost& host, CWnd* pParent = nullptr)
        : CDialog(IDD, pParent), m_host(host) {}

    // Refills the edits when the wizard arrives from step 1, that is after a load, unless the
    // load read the same list of files as the load that filled them.
    void OnStepActivate(CWnd* pPrevious) override;
    // Start over: the next load fills the edits whatever files it reads.
    void ForgetFiles();
    void OnStepBack() override;
    // Refuses an empty name; otherwise stores name and folder exactly as typed.
    // Characters of the name or folder that the names' code page lacks are named first, and the
    // user chooses to go on (they become '?') or to stay and edit.
    void OnStepNext() override;

  protected:
    // New edits hold nothing of an earlier load.
    BOOL OnInitDialog() override;
    bool OnCommand(UINT nID, UINT nCode, HWND hControl) override;
    // The entries the load passed over and its warnings, in a list of their own.
    void OnDetails();

  private:
    // True when there are none, or the user goes on with them. They go to the details list too.
    bool AcceptLackingCharacters(const std::u32string& lacking);
    void ShowDetailsButton();
    // Hands the fields' texts to the wizard's tree.
    void ShowTypedNames();
    CStepHost& m_host;
    bool m_bFilled = false;                  // the edits were filled from a load
    std::vector<std::wstring> m_filledFrom;  // the files of that load, in list order
};
