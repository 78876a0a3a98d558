// The real wizard running modally on a thread of its own, typed at with real keystrokes
// (SendInput), so that focus, Tab order, mnemonics, Enter and Escape go through the system's dialog
// manager exactly as for a person at the keyboard. The test's thread watches it from outside: the
// focus, the visible page, and whether it still answers at all.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mapweld_dlg_win.h"

namespace guitest {

// One key press, with Shift or Alt held while it goes down and up.
struct Key {
    UINT vk;
    bool bShift = false;
    bool bAlt = false;
};
inline Key Enter() { return {VK_RETURN}; }
inline Key Tab() { return {VK_TAB}; }
inline Key ShiftTab() { return {VK_TAB, true}; }
inline Key Space() { return {VK_SPACE}; }
inline Key Escape() { return {VK_ESCAPE}; }
inline Key Letter(char c) { return {static_cast<UINT>(c)}; }  // 'A' to 'Z'
inline Key Alt(char c) { return {static_cast<UINT>(c), false, true}; }
std::string KeyName(const Key& key);

// Waits until `done` holds, within the bound that tells a stuck wizard from a slow one; false if
// it never does.
bool WaitUntilTrue(const std::function<bool()>& done);

class LiveWizard {
  public:
    // Runs GetMainDlg() modally on a new thread (a fresh module record) and waits for it.
    LiveWizard();
    LiveWizard(const LiveWizard&) = delete;
    LiveWizard& operator=(const LiveWizard&) = delete;
    // Ends the wizard if it still runs and waits for its thread.
    ~LiveWizard();

    CMapweldDlg& Main() { return *GetMainDlg(); }
    HWND MainHwnd() { return Main().GetSafeHwnd(); }
    bool Running();

    // Presses the key and returns once the wizard has taken it (and whatever it set off, up to
    // a dialog that it opened). A wizard that stops answering ends the whole test program with a
    // message: nothing after it could run.
    void Press(const Key& key);
    // Types the text character by character, as an input method delivers it.
    void Type(const std::wstring& text);

    // The wizard thread's keyboard focus, as the system sees it from outside.
    HWND Focus();
    // Whether the wizard's thread answers a message (within the bound that tells it stuck).
    bool Answers();

    // The topmost dialog box of the wizard's thread other than the wizard itself (a message box, a
    // file dialog), waiting for one; null if none came before the bound that tells a stuck wizard.
    // The box is made the active window and given the keyboard, as a window manager would.
    HWND WaitForBox();
    // Waits until the focus is on `hControl` or inside it (a combo box's edit); false if it never
    // is.
    bool WaitForFocus(HWND hControl);
    // Waits until `hBox` is gone; false if it stays.
    bool WaitUntilClosed(HWND hBox);

    // Activates the wizard's topmost window again when none of its windows is active (Wine took
    // the activation away as another program of the session came or went), as a person would
    // click it; the window gives the focus back to the control that had it.
    void Activate();
    // Makes `hWindow`, a window of the wizard's thread (the wizard, or a window beside it such as
    // the tree), the active one, as a click on it would, and waits until it is.
    void ActivateWindow(HWND hWindow);

  private:
    // The topmost dialog box of the wizard's thread other than the wizard itself; null if none.
    HWND TopBox();
    // Whether none of the wizard's windows is active.
    bool Inactive();
    // Sends the keys and waits until the wizard has taken them, typing them again if they reached
    // no one because the wizard was made inactive from outside.
    void SendAndWait(const std::vector<INPUT>& inputs, const char* what);
    // Keeps the wizard's active window, when it has one, as the one to activate again.
    void NoteActive();
    // Returns once the wizard's thread has handled every message posted to it before the call.
    void Settle();
    void Send(std::vector<INPUT> inputs);
    // Fails the test for keys the wizard did not take, saying where they went; a wizard that no
    // longer answers ends the test program.
    void ReportLostKeys(const char* what);

    HANDLE m_hThread = nullptr;
    DWORD m_threadId = 0;
    // The wizard's window that was last seen active (before and after keys, a box that came),
    // activated again first when the wizard is made inactive from outside: a window beside the
    // wizard is not a box over it.
    HWND m_hLastActive = nullptr;
};

}  // namespace guitest
