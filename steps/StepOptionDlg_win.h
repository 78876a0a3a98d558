// Step 2: the module's name and folder, shown from the record and stored back by Next.
#pragma once

#include "app/StepEvent_win.h"
#include "platform/wnd_win.h"
#include "res/resource.h"

// The two values live only in the edits until Next stores them; Back stores nothing.
class CStepOptionDlg : public CDialog, public CStepEvent {
  public:
    enum { IDD = IDD_STEP_OPTION };

    explicit CStepOptionDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    // Refills the edits only when the wizard arrives from step 1, that is after a load.
    void OnStepActivate(CWnd* pPrevious) override;
    void OnStepBack() override;
    // Refuses an empty name; otherwise stores name and folder exactly as typed.
    void OnStepNext() override;
};
