// A top-level dialog that stays open beside the window that opened it, owned by that window, while
// the user goes on working in it (modeless).
//
// The wizard runs in its own modal loop, which hands the dialog manager only the wizard's own
// messages: while a modeless dialog is open, a hook on the thread's message queue hands the
// dialog's keys to its dialog manager (Tab, Enter, Escape), after every other hook has seen them.
// Keys its controls want for themselves (arrows, characters) go on to the controls.
#pragma once

#include "wingui/wnd_win.h"

class CModelessDialog : public CDialog {
  public:
    using CDialog::CDialog;
    // Destroys the window if it is still open.
    ~CModelessDialog() override;

    // Makes the dialog from its template, owned by `pOwner`, and shows it; when it is open
    // already, it is brought to the front instead. False when the system refuses.
    bool Open(CWnd* pOwner);
    bool IsOpen() const { return m_hWnd != nullptr; }
    // Destroys the window; the object stays, to be opened again.
    void Close();

    // Enter (the default button) and Escape close the dialog.
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

  protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    void Register();
    void Unregister();
    bool m_bRegistered = false;
};
