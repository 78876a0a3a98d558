#include "wingui/modeless_win.h"

#include <algorithm>
#include <vector>

namespace {

// The open modeless dialogs of the one user-interface thread, and the hook that serves them.
std::vector<HWND>& OpenDialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}
HHOOK g_hKeysHook = nullptr;

LRESULT CALLBACK HandDialogKeys(int code, WPARAM wParam, LPARAM lParam) {
    // The other hooks of the thread see the message as it was taken from the queue.
    const LRESULT result = ::CallNextHookEx(g_hKeysHook, code, wParam, lParam);
    if (code != HC_ACTION || wParam != PM_REMOVE) return result;
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return result;
    for (HWND hDlg : OpenDialogs()) {
        if (pMsg->hwnd != hDlg && !::IsChild(hDlg, pMsg->hwnd)) continue;
        // The dialog manager has handled the key: the loop that took it gets nothing to do.
        if (::IsDialogMessageW(hDlg, pMsg)) {
            pMsg->message = WM_NULL;
            pMsg->wParam = 0;
            pMsg->lParam = 0;
        }
        break;
    }
    return result;
}

}  // namespace

CModelessDialog::~CModelessDialog() { Close(); }

bool CModelessDialog::Open(CWnd* pOwner) {
    if (IsOpen()) {
        if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        return true;
    }
    if (!Create(GetTemplateId(), pOwner)) return false;
    Register();
    ShowWindow(SW_SHOW);
    return true;
}

void CModelessDialog::Close() {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

bool CModelessDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_DESTROY) Unregister();
    return CDialog::OnMessage(message, wParam, lParam, result);
}

void CModelessDialog::Register() {
    if (m_bRegistered) return;
    OpenDialogs().push_back(m_hWnd);
    m_bRegistered = true;
    if (g_hKeysHook == nullptr) {
        g_hKeysHook =
            ::SetWindowsHookExW(WH_GETMESSAGE, HandDialogKeys, nullptr, ::GetCurrentThreadId());
    }
}

void CModelessDialog::Unregister() {
    if (!m_bRegistered) return;
    auto& dialogs = OpenDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), m_hWnd), dialogs.end());
    m_bRegistered = false;
    if (dialogs.empty() && g_hKeysHook != nullptr) {
        ::UnhookWindowsHookEx(g_hKeysHook);
        g_hKeysHook = nullptr;
    }
}
