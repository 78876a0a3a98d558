// Step 2: the module's name and folder, shown from the record and stored back by Next; and when
// the files hold several definitions (.ins instruments, MIDNAM devices), which of them go in.
#pragma once

#include <string>
#include <vector>

#include "steps/step_event_win.h"
#include "wingui/checklist_win.h"
#include "wingui/wnd_win.h"
#include "res/resource.h"

// The two values live only in the edits, and the choice of definitions only in the list, until
// Next stores them; Back stores nothing.
class CStepOptionDlg : public CDialog, public CStepEvent {
  public:
    enum { IDD = IDD_STEP_OPTION };

    // The page reaches the wizard only through `host`, the wizard that owns the page.
    explicit CStepOptionDlg(CStepHost& host, CWnd* pParent = nullptr)
        : CDialog(IDD, pParent), m_host(host) {}

    // Refills the edits and the list of definitions (every one checked) when the wizard arrives
    // from step 1, that is after a load, unless the load read the same list of files as the load
    // that filled them. The list is shown only when there are two definitions or more.
    void OnStepActivate(CWnd* pPrevious) override;
    // Start over: the next load fills the edits whatever files it reads.
    void ForgetFiles();
    void OnStepBack() override;
    // Refuses an empty name, and a shown list with nothing checked; converts the files again
    // when the checked definitions are not those of the record (staying, with the reason, when
    // that conversion fails); otherwise stores name and folder exactly as typed.
    // Characters of the name or folder that the names' code page lacks are named first, and the
    // user chooses to go on (they become '?') or to stay and edit.
    void OnStepNext() override;

  protected:
    // New edits hold nothing of an earlier load.
    BOOL OnInitDialog() override;
    bool OnCommand(UINT nID, UINT nCode, HWND hControl) override;
    // The boxes of the list drawn again at the new scale.
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;
    // The entries the load passed over and its warnings, in a list of their own.
    void OnDetails();

  private:
    // True when there are none, or the user goes on with them. They go to the details list too.
    bool AcceptLackingCharacters(const std::u32string& lacking);
    void ShowDetailsButton();
    // Hands the fields' texts to the wizard's tree.
    void ShowTypedNames();
    // Fills the list from the definitions of the last load, each name once, every one checked.
    void FillDefinitions();
    // The names of the definitions that go in: none when every one is checked (or the list is
    // not shown); `bNone` when the list is shown with nothing checked.
    std::vector<std::string> CheckedDefinitions(bool& bNone) const;
    // The names of the last load's definitions, each once, in file order.
    std::vector<std::string> DefinitionNames() const;
    CStepHost& m_host;
    CCheckList m_listDefinitions;
    std::vector<std::string> m_shownDefinitions;  // the names in the list, in its order (UTF-8)
    bool m_bFilled = false;                       // the edits were filled from a load
    std::vector<std::wstring> m_filledFrom;       // the files of that load, in list order
};
