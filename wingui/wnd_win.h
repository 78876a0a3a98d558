// Our dialog layer over plain Win32: windows, dialogs from templates, the list box, the
// application object and the wait cursor. Only what the wizard uses.
//
// Every window made through CDialog is entered in one window-to-object map, so that a child walk
// can find the object behind a window and ask it for its type (dynamic_cast). Controls bound to
// an object (CListBox) are not entered. Everything runs on the one user-interface thread.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "wingui/display_win.h"

class CWnd {
  public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Removes the object from the window map; the window itself is not destroyed here.
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object of a window made through this layer, or null for any other window.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // The related window (GW_CHILD, GW_HWNDNEXT, ...), as the system walks the z-order.
    HWND GetWindow(UINT nCmd) const { return ::GetWindow(m_hWnd, nCmd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

    void ShowWindow(int nCmdShow) { ::ShowWindow(m_hWnd, nCmdShow); }
    void SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
        ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
    }
    RECT GetWindowRect() const;
    RECT GetClientRect() const;
    void ScreenToClient(RECT& rect) const;
    // Centres the window over its owner, or in the work area when it has no visible owner.
    void CenterWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }

    // Item texts that users see: UTF-16 through the wide-character API.
    void SetDlgItemText(int nID, const std::wstring& text);
    std::wstring GetDlgItemText(int nID) const;
    // Names from imd files: Shift-JIS bytes (code page 932, the code page the names are kept in),
    // converted with that code page named, whatever the system's ANSI code page, so that the
    // wizard shows names alike on every system.
    void SetDlgItemAnsiText(int nID, const std::string& text);

  protected:
    void Attach(HWND hWnd);  // enters the window in the map
    void Detach();           // after the window is gone

    HWND m_hWnd = nullptr;
};

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
    // Destroys the window if it still exists.
    ~CDialog() override;

    // Creates the dialog modeless from its template; with a parent, as the parent's child (the
    // template says whether it is one). False when the system refuses.
    bool Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Runs the dialog modally, owned by the parent or else by the application's main window;
    // returns what EndDialog was given, or -1 when the dialog could not be made.
    INT_PTR DoModal();
    void EndDialog(int nResult);

    // The base initialisation; returning TRUE lets the system place the focus. A top-level
    // dialog is centred over its owner afterwards.
    virtual BOOL OnInitDialog() { return TRUE; }
    // A top-level dialog ends with IDOK or IDCANCEL. A child dialog is part of its parent's
    // dialog: Enter and Escape inside it act on the parent, so it hands the command up.
    virtual void OnOK();
    virtual void OnCancel();

  protected:
    // The message dispatch. Returns true when the message was answered, with `result` as the
    // answer; false leaves it to the system's default dialog processing.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // WM_COMMAND from a control, a menu or an accelerator. The base routes IDOK and IDCANCEL.
    virtual bool OnCommand(UINT nID, UINT nCode, HWND hControl);
    // The window is now on a monitor of another scale (WM_DPICHANGED): the dialog and its child
    // dialogs lay themselves out at `dpi`, and a top-level dialog takes the suggested rectangle.
    virtual void OnDpiChanged(UINT dpi, const RECT& suggested);
    // The window size a top-level dialog wants at `dpi` (WM_GETDPISCALEDSIZE); false: the system's.
    bool OnGetDpiScaledSize(UINT dpi, SIZE& size);

    UINT GetTemplateId() const { return m_nIDTemplate; }

    display::CDialogLayout m_layout;  // the template's layout, for a change of DPI

  private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ForwardToParent(UINT nID);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bModal = false;
};

// A list box control of a dialog. Bound to the control after the dialog exists.
class CListBox {
  public:
    void Bind(HWND hList) { m_hWnd = hList; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    int GetCount() const;
    std::wstring GetText(int nIndex) const;
    // The first item equal to `text` as a whole string, letter case ignored, searching the
    // whole list after nStartAfter (-1: from the first item); LB_ERR when there is none.
    int FindStringExact(int nStartAfter, const std::wstring& text) const;
    int AddString(const std::wstring& text);
    void ResetContent();
    // Lets the list scroll sideways as far as its widest item reaches, so that the end of a long
    // line (the file name of a path) can be read.
    void FitHorizontalExtent();

  private:
    HWND m_hWnd = nullptr;
};

// The application object: the program has exactly one, made before the entry code runs.
class CWinApp {
  public:
    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    // Runs the program; FALSE ends it without a message loop of its own.
    virtual BOOL InitInstance() { return FALSE; }
    // Tells the user of an exception that escaped the program's work, from inside the handler
    // that caught it (AfxReportUncaughtException); the program then ends with status 1. The
    // base tells nothing.
    virtual void ReportUncaughtException() {}

    // The window that owns message boxes and file dialogs.
    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
// Inside a catch block: the application object tells the user of the exception, which escaped
// InitInstance or a dialog's message handling. What fails while telling (memory, once more) is
// not let out.
void AfxReportUncaughtException();
// The application's main window handle, or null.
HWND AfxGetMainHwnd();

// The wait cursor from construction to destruction.
class CWaitCursor {
  public:
    CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor();

  private:
    HCURSOR m_hPrevious;
};
