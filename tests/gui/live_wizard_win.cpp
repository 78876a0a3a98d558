#include "live_wizard_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/mapweld_app_win.h"

namespace guitest {

namespace {

// After the keys of a press, the test presses F24, a key nothing in the wizard reacts to. Input
// reaches a thread in the order it was typed, so once the wizard's thread takes the F24 from its
// queue it has handled everything typed before.
HANDLE g_hMarker = nullptr;
// A message posted to the wizard's thread: once the thread takes it from its queue, it has handled
// every message posted before it.
HANDLE g_hSettled = nullptr;
const UINT g_settleMessage = ::RegisterWindowMessageW(L"mapweld test: settled");

LRESULT CALLBACK WatchForMarker(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
        // With no focus anywhere, keys arrive as system keys.
        if ((pMsg->message == WM_KEYUP || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_F24)
            ::SetEvent(g_hMarker);
        if (pMsg->message == g_settleMessage) ::SetEvent(g_hSettled);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI RunWizard(LPVOID) {
    HHOOK hHook =
        ::SetWindowsHookExW(WH_GETMESSAGE, WatchForMarker, nullptr, ::GetCurrentThreadId());
    GetMainDlg()->DoModal();
    ::UnhookWindowsHookEx(hHook);
    return 0;
}

INPUT KeyInput(UINT vk, bool bUp) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT CharInput(wchar_t c, bool bUp) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (bUp ? KEYEVENTF_KEYUP : 0);
    return input;
}

// Waits up to `ms` for `done`, letting the other thread work. The bounds below only tell a stuck
// wizard from a slow one: on a busy machine, with other suites beside it, a step that takes
// milliseconds may take many seconds.
constexpr int kStuckMs = 120000;
template <class Done>
bool WaitUntil(Done done, int ms = kStuckMs) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        ::Sleep(20);
    }
    return done();
}

bool IsDialogBox(HWND hWnd) {
    wchar_t className[32] = L"";
    ::GetClassNameW(hWnd, className, 32);
    return wcscmp(className, L"#32770") == 0 && ::IsWindowVisible(hWnd) &&
           ::IsWindowEnabled(hWnd) && !(::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD);
}

}  // namespace

std::string KeyName(const Key& key) {
    std::string name = key.bShift ? "Shift+" : key.bAlt ? "Alt+" : "";
    switch (key.vk) {
        case VK_RETURN:
            return name + "Enter";
        case VK_TAB:
            return name + "Tab";
        case VK_SPACE:
            return name + "Space";
        case VK_ESCAPE:
            return name + "Escape";
        case VK_BACK:
            return name + "Backspace";
        case VK_HOME:
            return name + "Home";
        case VK_END:
            return name + "End";
        case VK_LEFT:
            return name + "Left";
        case VK_RIGHT:
            return name + "Right";
        case VK_UP:
            return name + "Up";
        case VK_DOWN:
            return name + "Down";
        case VK_ADD:
            return name + "+";
        case VK_SUBTRACT:
            return name + "-";
        case VK_MULTIPLY:
            return name + "*";
        default:
            return name + static_cast<char>(key.vk);
    }
}

LiveWizard::LiveWizard() {
    if (g_hMarker == nullptr) g_hMarker = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_hSettled == nullptr) g_hSettled = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CMapweldDlg& main = Main();
    main.DiscardModule();
    theApp.m_pMainWnd = &main;
    m_hThread = ::CreateThread(nullptr, 0, RunWizard, nullptr, 0, &m_threadId);
    EXPECT_NE(m_hThread, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        HWND hMain = Main().GetSafeHwnd();
        return hMain != nullptr && ::IsWindowVisible(hMain) != FALSE;
    })) << "the wizard did not show up";
    ::SetForegroundWindow(MainHwnd());
    EXPECT_TRUE(WaitUntil([&] { return Focus() != nullptr; })) << "no focus at start";
}

LiveWizard::~LiveWizard() {
    // Whatever the test left open is closed, boxes first, then the wizard.
    for (int attempt = 0; attempt < kStuckMs / 200 && Running(); ++attempt) {
        ::EnumThreadWindows(
            m_threadId,
            [](HWND hWnd, LPARAM) -> BOOL {
                if (IsDialogBox(hWnd) && hWnd != GetMainDlg()->GetSafeHwnd())
                    ::PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            },
            0);
        if (HWND hMain = MainHwnd()) ::PostMessageW(hMain, WM_COMMAND, IDCANCEL, 0);
        ::WaitForSingleObject(m_hThread, 200);
    }
    if (Running()) {
        std::fprintf(stderr, "the wizard could not be ended\n");
        std::_Exit(3);
    }
    ::CloseHandle(m_hThread);
}

bool LiveWizard::Running() { return ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT; }

void LiveWizard::Press(const Key& key) {
    std::vector<INPUT> inputs;
    if (key.bShift) inputs.push_back(KeyInput(VK_SHIFT, false));
    if (key.bAlt) inputs.push_back(KeyInput(VK_MENU, false));
    inputs.push_back(KeyInput(key.vk, false));
    inputs.push_back(KeyInput(key.vk, true));
    if (key.bAlt) inputs.push_back(KeyInput(VK_MENU, true));
    if (key.bShift) inputs.push_back(KeyInput(VK_SHIFT, true));
    SendAndWait(inputs, KeyName(key).c_str());
}

void LiveWizard::Type(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        inputs.push_back(CharInput(c, false));
        inputs.push_back(CharInput(c, true));
    }
    SendAndWait(inputs, "typed text");
}

bool LiveWizard::Inactive() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(m_threadId, &info) && info.hwndActive == nullptr;
}

void LiveWizard::SendAndWait(const std::vector<INPUT>& inputs, const char* what) {
    // Keys typed while none of the wizard's windows is active reach no one. When Wine takes the
    // activation away before the wizard has taken the keys (another program of the session came
    // or went), they are typed again into the wizard, activated again, as a person would.
    const HANDLE handles[] = {g_hMarker, m_hThread};
    bool bLost = true;
    for (int attempt = 0; attempt < 3 && bLost; ++attempt) {
        Send(inputs);
        bLost = false;
        for (int waited = 0; waited < kStuckMs; waited += 50) {
            if (::WaitForMultipleObjects(2, handles, FALSE, 50) != WAIT_TIMEOUT) {
                NoteActive();
                return;
            }
            if (!Inactive()) continue;
            // Keys that reached the wizard's queue before are still taken: let it work through.
            Settle();
            Settle();
            if (::WaitForMultipleObjects(2, handles, FALSE, 0) != WAIT_TIMEOUT) {
                NoteActive();
                return;
            }
            // A window passing the activation to another (a box closing) is not a loss.
            if (!Inactive()) continue;
            std::fprintf(stderr, "%s reached no one: the wizard was made inactive from outside\n",
                         what);
            bLost = true;
            break;
        }
    }
    ReportLostKeys(what);
}

void LiveWizard::Activate() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(m_threadId, &info) || info.hwndActive != nullptr) return;
    // No window of the wizard is active: Wine took the activation away when a window of another
    // program of the session came or went, which the wizard has no part in. A person would click
    // the wizard's window again before typing; the test does the same, to the topmost of its
    // windows (a box, or the wizard), and says so.
    HWND hBox = TopBox();
    HWND hTop = hBox != nullptr ? hBox : MainHwnd();
    if (m_hLastActive != nullptr && ::IsWindowVisible(m_hLastActive) &&
        ::IsWindowEnabled(m_hLastActive))
        hTop = m_hLastActive;
    std::fprintf(stderr, "the wizard was made inactive from outside; it is activated again\n");
    EXPECT_TRUE(WaitUntil([&] {
        ::SetForegroundWindow(hTop);
        GUITHREADINFO now{};
        now.cbSize = sizeof(now);
        return ::GetGUIThreadInfo(m_threadId, &now) && now.hwndActive != nullptr &&
               now.hwndFocus != nullptr;
    })) << "the wizard could not be activated again";
}

void LiveWizard::ActivateWindow(HWND hWindow) {
    EXPECT_TRUE(WaitUntil([&] {
        ::SetForegroundWindow(hWindow);
        GUITHREADINFO now{};
        now.cbSize = sizeof(now);
        return ::GetGUIThreadInfo(m_threadId, &now) && now.hwndActive == hWindow &&
               now.hwndFocus != nullptr;
    })) << "the window could not be activated";
    m_hLastActive = hWindow;
}

void LiveWizard::NoteActive() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (::GetGUIThreadInfo(m_threadId, &info) && info.hwndActive != nullptr)
        m_hLastActive = info.hwndActive;
}

void LiveWizard::Send(std::vector<INPUT> inputs) {
    Activate();
    NoteActive();
    inputs.push_back(KeyInput(VK_F24, false));
    inputs.push_back(KeyInput(VK_F24, true));
    ::ResetEvent(g_hMarker);
    const UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    EXPECT_EQ(sent, inputs.size()) << "SendInput refused the keys";
}

void LiveWizard::ReportLostKeys(const char* what) {
    if (Running() && !Answers()) {
        std::fprintf(stderr, "FATAL: the wizard stopped answering after %s\n", what);
        std::fflush(stderr);
        std::_Exit(3);
    }
    // Say where the keys went, so that a lost activation is told from a wizard that lost them.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(m_threadId, &info);
    HWND hForeground = ::GetForegroundWindow();
    wchar_t className[64] = L"";
    if (hForeground != nullptr) ::GetClassNameW(hForeground, className, 64);
    std::fprintf(stderr, "after %s: foreground %p (%ls), wizard's active %p, focus %p\n", what,
                 static_cast<void*>(hForeground), className, static_cast<void*>(info.hwndActive),
                 static_cast<void*>(info.hwndFocus));
    ADD_FAILURE() << "the wizard did not take " << what;
}

HWND LiveWizard::Focus() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(m_threadId, &info)) return nullptr;
    return info.hwndFocus;
}

bool LiveWizard::Answers() {
    HWND hMain = MainHwnd();
    DWORD_PTR result = 0;
    return hMain != nullptr &&
           ::SendMessageTimeoutW(hMain, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kStuckMs, &result) != 0;
}

HWND LiveWizard::TopBox() {
    struct Search {
        HWND hMain;
        HWND hFound;
    } search{MainHwnd(), nullptr};
    ::EnumThreadWindows(
        m_threadId,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (hWnd != s->hMain && IsDialogBox(hWnd)) s->hFound = hWnd;
            return s->hFound == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

HWND LiveWizard::WaitForBox() {
    HWND hBox = nullptr;
    if (!WaitUntil([&] { return (hBox = TopBox()) != nullptr; })) return nullptr;
    // Without a window manager nobody gives a new window the keyboard: do what one would.
    const auto focusInBox = [&] {
        HWND hFocus = Focus();
        return hFocus == hBox || ::IsChild(hBox, hFocus);
    };
    WaitUntil([&] {
        ::SetForegroundWindow(hBox);
        return focusInBox();
    });
    // A file dialog is still filling its folder view when it first takes the focus, and moves the
    // focus to its name field when done: the box has settled once its thread has worked through
    // what was posted to it, twice over for what that posted in turn.
    Settle();
    Settle();
    WaitUntil(focusInBox);
    NoteActive();
    return hBox;
}

void LiveWizard::Settle() {
    const HANDLE handles[] = {g_hSettled, m_hThread};
    ::ResetEvent(g_hSettled);
    if (!::PostThreadMessageW(m_threadId, g_settleMessage, 0, 0)) return;
    if (::WaitForMultipleObjects(2, handles, FALSE, kStuckMs) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "the wizard's thread did not get to a message posted to it";
    }
}

bool WaitUntilTrue(const std::function<bool()>& done) { return WaitUntil(done); }

bool LiveWizard::WaitForFocus(HWND hControl) {
    return WaitUntil([&] {
        HWND hFocus = Focus();
        return hFocus == hControl || ::IsChild(hControl, hFocus);
    });
}

bool LiveWizard::WaitUntilClosed(HWND hBox) {
    return WaitUntil([&] { return !::IsWindow(hBox); });
}

}  // namespace guitest
