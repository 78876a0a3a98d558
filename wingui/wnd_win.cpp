#include "wingui/wnd_win.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/wide_win.h"

namespace {

// The window-to-object map of every window made through CDialog.
std::unordered_map<HWND, CWnd*>& WindowMap() {
    // Built on first use, so the map is ready whatever order static objects are constructed in.
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

CWinApp* g_pApp = nullptr;

}  // namespace

// ---- CWnd ----

CWnd::~CWnd() { Detach(); }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto& map = WindowMap();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

void CWnd::Attach(HWND hWnd) {
    m_hWnd = hWnd;
    WindowMap()[hWnd] = this;
}

// Runs at WM_NCDESTROY and again from the destructor; the null handle makes the second call do
// nothing.
void CWnd::Detach() {
    if (m_hWnd == nullptr) return;
    auto& map = WindowMap();
    auto it = map.find(m_hWnd);
    // The entry is erased only while it still names this object, since a later Attach for the same
    // handle may have replaced it.
    if (it != map.end() && it->second == this) map.erase(it);
    m_hWnd = nullptr;
}

RECT CWnd::GetWindowRect() const {
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    return rect;
}

RECT CWnd::GetClientRect() const {
    RECT rect{};
    ::GetClientRect(m_hWnd, &rect);
    return rect;
}

// The rectangle is mapped as two points in one call, its top left and bottom right corners, and is
// changed in place.
void CWnd::ScreenToClient(RECT& rect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
}

void CWnd::CenterWindow() {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT center = area;
    HWND hOwner = GetWindow(GW_OWNER);
    // A minimised owner's rectangle lies off the screen, so the work area serves as the centre
    // instead.
    if (hOwner && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner))
        ::GetWindowRect(hOwner, &center);

    const RECT rect = GetWindowRect();
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    // With a work area from 0 to 1920, an owner from 1700 to 1900 and a width of 400, x is 1800 -
    // 200 = 1600. The right edge would be 2000, so x is pulled back to 1520.
    int x = (center.left + center.right) / 2 - cx / 2;
    int y = (center.top + center.bottom) / 2 - cy / 2;
    // Keep the whole window inside the work area where it fits.
    if (x + cx > area.right) x = area.right - cx;
    // Checked after the right edge, so a window wider than the work area keeps its left side
    // visible; the top edge wins over the bottom in the same way.
    if (x < area.left) x = area.left;
    if (y + cy > area.bottom) y = area.bottom - cy;
    if (y < area.top) y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::SetDlgItemText(int nID, const std::wstring& text) {
    ::SetDlgItemTextW(m_hWnd, nID, text.c_str());
}

std::wstring CWnd::GetDlgItemText(int nID) const {
    HWND hItem = GetDlgItem(nID);
    if (hItem == nullptr) return {};
    // The reported length can exceed the real one, and the extra place is for the closing zero.
    // The string is therefore built from the count that GetWindowTextW returns.
    std::vector<wchar_t> buffer(static_cast<size_t>(::GetWindowTextLengthW(hItem)) + 1);
    const int length = ::GetWindowTextW(hItem, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0);
}

void CWnd::SetDlgItemAnsiText(int nID, const std::string& text) {
    SetDlgItemText(nID, mapweld::CodePageToWide(text, mapweld::kShiftJisCodePage));
}

// ---- CDialog ----

CDialog::~CDialog() {
    // The window must go while this is still a CDialog: DestroyWindow sends its last messages to
    // DialogProc, whose dynamic_cast would fail once only the CWnd part is left. Overrides in
    // derived classes are no longer reached by then. WM_NCDESTROY detaches the object, so the base
    // destructor finds nothing to do.
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

bool CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    // Set before the window is created, because WM_INITDIALOG arrives inside CreateDialogParamW
    // and its handler reads the template number.
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = false;
    HWND hParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    HWND hWnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIDTemplate),
                                     hParent, DialogProc, reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

INT_PTR CDialog::DoModal() {
    HWND hOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    // The main window is the fallback owner, except when this dialog is itself the main window and
    // so cannot own itself.
    if (hOwner == nullptr && AfxGetApp() && AfxGetApp()->m_pMainWnd != this) {
        hOwner = AfxGetMainHwnd();
    }
    m_bModal = true;
    // Blocks until EndDialog. The window is destroyed by the time this returns, so the object is
    // detached and DoModal can be called again.
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), hOwner,
                          DialogProc, reinterpret_cast<LPARAM>(this));
    m_bModal = false;
    return result;
}

void CDialog::EndDialog(int nResult) {
    // A modeless dialog is only hidden by this, as the system does it.
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnOK() {
    if (GetStyle() & WS_CHILD) {
        ForwardToParent(IDOK);
    } else {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    if (GetStyle() & WS_CHILD) {
        ForwardToParent(IDCANCEL);
    } else {
        EndDialog(IDCANCEL);
    }
}

// Sends the parent the same WM_COMMAND a click on its own button would. A parent that is itself a
// child dialog passes it on through its OnOK or OnCancel, unless overridden, until a top-level
// dialog ends. If the parent has no such button the control handle is null, and its OnMessage goes
// straight to OnCommand.
void CDialog::ForwardToParent(UINT nID) {
    HWND hParent = GetParent();
    if (hParent == nullptr) return;
    ::SendMessageW(hParent, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hParent, static_cast<int>(nID))));
}

bool CDialog::OnCommand(UINT nID, UINT nCode, HWND) {
    // Enter and Escape pass this test too: the dialog manager sends them as IDOK and IDCANCEL with
    // code 0, which equals BN_CLICKED.
    if (nCode != BN_CLICKED) return false;
    if (nID == IDOK) {
        OnOK();
        return true;
    }
    if (nID == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            // Captured before OnInitDialog runs, while the controls are still where the template
            // put them. Centring comes last, so that a size set in OnInitDialog counts.
            m_layout.Capture(m_hWnd, m_nIDTemplate);
            result = OnInitDialog();
            if (!(GetStyle() & WS_CHILD)) CenterWindow();
            return true;
        case WM_COMMAND: {
            HWND hControl = reinterpret_cast<HWND>(lParam);
            // The dialog manager of the top dialog sends Enter on a focused button inside a child
            // dialog to the top dialog; the command belongs to the dialog that holds the button.
            if (hControl != nullptr && ::GetParent(hControl) != m_hWnd &&
                ::IsChild(m_hWnd, hControl)) {
                // The receiving dialog is the control's direct parent, so the test above fails
                // there and the command is not sent round again.
                result = ::SendMessageW(::GetParent(hControl), WM_COMMAND, wParam, lParam);
                return true;
            }
            return OnCommand(LOWORD(wParam), HIWORD(wParam), hControl);
        }
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            result = 0;
            return true;
        case WM_GETDPISCALEDSIZE:
            // Answered even when the function returns false: the resulting 0 tells the system to
            // scale the window size itself.
            result =
                OnGetDpiScaledSize(static_cast<UINT>(wParam), *reinterpret_cast<SIZE*>(lParam));
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* pDialog = nullptr;
    if (message == WM_INITDIALOG) {
        // The creation call's last argument arrives here as lParam. Messages sent before
        // WM_INITDIALOG find no map entry and are left to the system.
        pDialog = reinterpret_cast<CDialog*>(lParam);
        pDialog->Attach(hWnd);
    } else {
        pDialog = dynamic_cast<CDialog*>(FromHandlePermanent(hWnd));
    }
    if (pDialog == nullptr) return FALSE;
    // The last message a window gets. It is handled here and not passed to OnMessage; a handle
    // left in the map could be reused by the system for another window.
    if (message == WM_NCDESTROY) {
        pDialog->Detach();
        return FALSE;
    }

    LRESULT result = 0;
    bool bAnswered = false;
    try {
        bAnswered = pDialog->OnMessage(message, wParam, lParam, result);
    } catch (...) {
        // The system's code between here and the program's entry cannot carry an exception: the
        // program ends here, as its entry ends it after one.
        AfxReportUncaughtException();
        ::ExitProcess(1);
    }
    if (!bAnswered) return FALSE;
    switch (message) {
        // These messages take their answer as the procedure's own result.
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return static_cast<INT_PTR>(result);
        // For other messages the system reads the answer from DWLP_MSGRESULT, and only when the
        // procedure returns TRUE. It is stored last because messages handled in between may have
        // overwritten it.
        default:
            ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
            return TRUE;
    }
}

// ---- CListBox ----

int CListBox::GetCount() const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0));
}

std::wstring CListBox::GetText(int nIndex) const {
    const LRESULT length = ::SendMessageW(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    if (length == LB_ERR) return {};
    // LB_GETTEXT also writes a closing zero, which the length leaves out; the resize below drops
    // it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = ::SendMessageW(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(nIndex),
                                          reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

int CListBox::FindStringExact(int nStartAfter, const std::wstring& text) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_FINDSTRINGEXACT,
                                           static_cast<WPARAM>(nStartAfter),
                                           reinterpret_cast<LPARAM>(text.c_str())));
}

int CListBox::AddString(const std::wstring& text) {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

// The scroll width is separate from the items and would outlast them, so it is set back to 0 as
// well.
void CListBox::ResetContent() {
    ::SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(m_hWnd, LB_SETHORIZONTALEXTENT, 0, 0);
}

void CListBox::FitHorizontalExtent() {
    HDC hDC = ::GetDC(m_hWnd);
    if (hDC == nullptr) return;
    // A fresh device context has the system font selected; without the list's own font the widths
    // would be measured wrongly. The old font goes back in before the context is released.
    HGDIOBJ hOldFont =
        ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const std::wstring text = GetText(i);
        SIZE size{};
        if (::GetTextExtentPoint32W(hDC, text.c_str(), static_cast<int>(text.size()), &size))
            widest = std::max(widest, size.cx);
    }
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(m_hWnd, hDC);
    // A few pixels of margin: the items are drawn slightly indented.
    ::SendMessageW(m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
}

// ---- CWinApp ----

CWinApp::CWinApp() { g_pApp = this; }

CWinApp::~CWinApp() {
    // Clears the pointer only if no later application object has taken it over.
    if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

void AfxReportUncaughtException() {
    try {
        // The handler is still active during this call, so an override can rethrow the exception
        // to learn its type.
        if (g_pApp != nullptr) g_pApp->ReportUncaughtException();
    } catch (...) {
        // Nothing more can be told; the exit status still says it.
    }
}

// Null without an application object, without a main window object, or while that object has no
// window.
HWND AfxGetMainHwnd() {
    return g_pApp && g_pApp->m_pMainWnd ? g_pApp->m_pMainWnd->GetSafeHwnd() : nullptr;
}

// ---- CWaitCursor ----

CWaitCursor::CWaitCursor() : m_hPrevious(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

// Puts back the cursor that SetCursor returned on construction, so nested objects unwind in
// reverse order.
CWaitCursor::~CWaitCursor() { ::SetCursor(m_hPrevious); }
