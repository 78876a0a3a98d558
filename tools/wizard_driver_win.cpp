// wizard_driver.exe: works the running wizard (mapweld.exe) from another process, as a user
// would, for the screenshot script and the release check. One command per run; each returns
// once the wizard has got where the command takes it, not after some time:
//
//   wait                 waits for the wizard's window, with the keyboard on it
//   rect                 paints the wizard and the box over it (if any) and prints the rectangle
//                        around both: X Y WIDTH HEIGHT
//   rect box             the same for the box over the wizard alone
//   add PATH             Add..., types PATH into the open dialog, Open; returns once the wizard
//                        has taken the file
//   type ID TEXT         sets the text of edit ID on the visible page
//   next | back          presses the wizard's button; returns once the other page shows
//   exit                 presses the wizard's Exit button; returns once the window is gone
//   export PATH          Write out, types PATH into the save dialog, Save
//   about                opens the About box from the system menu
//   tree                 opens the module's tree from the visible page; expands the second map's
//                        first program and the drum-set map's first bank down to its keys, and
//                        selects that bank
//   wait-box             waits for a dialog box over the wizard (a message box, the About box),
//                        with the keyboard on it
//   close-box            presses OK in that box; returns once it is gone
//
// Exit code 0 on success; 1 when the wizard does not get there, with the reason on standard
// error; 2 on bad use.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

const wchar_t kCaption[] = L"imdファイル→Velmar音源定義ファイルコンバータ";

// Every wait is for a state of the wizard. Its bound only tells a stuck wizard from a slow one:
// on a busy machine a step that takes milliseconds may take many seconds.
constexpr DWORD kStuckMs = 120000;
const char kStuck[] = "within two minutes";

template <class Done>
bool WaitUntil(Done done) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > kStuckMs) return done();
        ::Sleep(20);
    }
    return true;
}

std::string Utf8(const std::wstring& text) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    }
    return result;
}

// Says why the driver gives up; the exit code for it.
int Fail(const std::string& why) {
    std::fprintf(stderr, "wizard_driver: %s\n", why.c_str());
    return 1;
}

std::wstring TextOf(HWND hWnd) {
    wchar_t text[512] = L"";
    ::GetWindowTextW(hWnd, text, 512);
    return text;
}

bool IsDialog(HWND hWnd) {
    wchar_t className[32] = L"";
    ::GetClassNameW(hWnd, className, 32);
    return wcscmp(className, L"#32770") == 0;
}

HWND FindWizard() {
    HWND hWnd = ::FindWindowW(L"#32770", kCaption);
    return hWnd != nullptr && ::IsWindowVisible(hWnd) ? hWnd : nullptr;
}

// A dialog box owned by `hOwner`: a message box, the About box, a file dialog.
HWND FindOwnedDialog(HWND hOwner) {
    struct Search {
        HWND hOwner;
        HWND hFound;
    } search{hOwner, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (::GetWindow(hWnd, GW_OWNER) == s->hOwner && IsDialog(hWnd) &&
                ::IsWindowVisible(hWnd)) {
                s->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// What a box says: its caption and, for a message box, its text.
std::string DescribeBox(HWND hBox) {
    std::wstring text = L"\"" + TextOf(hBox) + L"\"";
    if (HWND hText = ::GetDlgItem(hBox, 0xFFFF)) text += L": " + TextOf(hText);
    return Utf8(text);
}

// The first visible window of class `className` under `hParent`, or with id `nID` (0: any).
HWND FindDescendant(HWND hParent, const wchar_t* className, int nID) {
    struct Search {
        const wchar_t* className;
        int nID;
        HWND hFound;
    } search{className, nID, nullptr};
    ::EnumChildWindows(
        hParent,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[32] = L"";
            ::GetClassNameW(hWnd, name, 32);
            if ((s->className == nullptr || wcscmp(name, s->className) == 0) &&
                (s->nID == 0 || ::GetDlgCtrlID(hWnd) == s->nID) && ::IsWindowVisible(hWnd)) {
                s->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The control `nID` anywhere under `hParent` (the pages are child dialogs of the wizard).
HWND FindControl(HWND hParent, int nID) { return FindDescendant(hParent, nullptr, nID); }

// The page the wizard shows: its first visible child dialog, as the wizard itself decides.
HWND VisiblePage(HWND hWizard) {
    for (HWND hChild = ::GetWindow(hWizard, GW_CHILD); hChild;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (IsDialog(hChild) && ::IsWindowVisible(hChild)) return hChild;
    }
    return nullptr;
}

// The window with the keyboard focus in the thread of `hWnd`.
HWND Focus(HWND hWnd) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool HasFocus(HWND hWnd) {
    HWND hFocus = Focus(hWnd);
    return hFocus != nullptr && (hFocus == hWnd || ::IsChild(hWnd, hFocus));
}

// A round trip to the thread of `hWnd`: it answers once it is back in a message loop (its own
// or a modal one), that is once it has finished what it was doing.
bool Answers(HWND hWnd) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, kStuckMs, &result) != 0;
}

// Posted, so that a button that opens a modal dialog does not hold this program.
void Press(HWND hButton) { ::PostMessageW(hButton, BM_CLICK, 0, 0); }

// Paints the whole of `hWnd` now: the frame, the client area and every control, each through a
// WM_PAINT that its thread has handled when this returns.
void Paint(HWND hWnd) {
    ::RedrawWindow(hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Waits for a box over `hOwner`, shown and with the keyboard on it.
HWND WaitForBox(HWND hOwner) {
    HWND hBox = nullptr;
    if (!WaitUntil([&] { return (hBox = FindOwnedDialog(hOwner)) != nullptr; })) return nullptr;
    // Wine's desktop activates a new box itself; should it not, do what a window manager would.
    if (!WaitUntil([&] {
            if (HasFocus(hBox)) return true;
            ::SetForegroundWindow(hBox);
            return false;
        })) {
        return nullptr;
    }
    return Answers(hBox) ? hBox : nullptr;
}

// Types `path` as the file name of the file dialog that opens after `hButton` and confirms it.
int ChooseInFileDialog(HWND hWizard, HWND hButton, const std::wstring& path) {
    if (hButton == nullptr) return Fail("the visible page has no such button");
    Press(hButton);
    HWND hDialog = WaitForBox(hWizard);
    if (hDialog == nullptr) return Fail(std::string("no file dialog came up ") + kStuck);
    // The file name field: a combo box (cmb13) or an edit (edt1), depending on the system.
    HWND hName = ::GetDlgItem(hDialog, 0x47C);
    if (hName == nullptr) hName = ::GetDlgItem(hDialog, 0x480);
    if (hName == nullptr) return Fail("the file dialog has no file name field");
    // The dialog first takes the keyboard while it is still filling its folder view, and moves
    // it to the name field when done: that, twice settled for what it posted in turn, is ready.
    const auto ready = [&] {
        return FindDescendant(hDialog, L"SysListView32", 0) != nullptr && HasFocus(hName);
    };
    if (!WaitUntil(ready) || !Answers(hDialog) || !Answers(hDialog) || !WaitUntil(ready)) {
        return Fail(std::string("the file dialog did not fill its folder view and put the "
                                "keyboard on the file name ") +
                    kStuck);
    }
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_NORMAL,
                          kStuckMs, &result);
    Press(::GetDlgItem(hDialog, IDOK));
    HWND hQuestion = nullptr;
    WaitUntil(
        [&] { return !::IsWindow(hDialog) || (hQuestion = FindOwnedDialog(hDialog)) != nullptr; });
    if (hQuestion != nullptr && ::IsWindow(hDialog))
        return Fail("the file dialog asks " + DescribeBox(hQuestion));
    if (::IsWindow(hDialog)) return Fail(std::string("the file dialog did not close ") + kStuck);
    // The wizard has taken the file once it is back in its message loop (or in that of the box
    // it shows next).
    if (!Answers(hWizard)) return Fail(std::string("the wizard did not answer ") + kStuck);
    return 0;
}

// Presses the wizard's Next or Back button and waits for the page it leads to.
int Turn(HWND hWizard, int nID) {
    HWND hButton = ::GetDlgItem(hWizard, nID);
    if (hButton == nullptr || !::IsWindowEnabled(hButton))
        return Fail("the button is not there or disabled");
    HWND hBefore = VisiblePage(hWizard);
    Press(hButton);
    HWND hBox = nullptr;
    WaitUntil([&] {
        HWND hPage = VisiblePage(hWizard);
        return (hPage != nullptr && hPage != hBefore) ||
               (hBox = FindOwnedDialog(hWizard)) != nullptr;
    });
    if (hBox != nullptr) return Fail("a box came up instead of the page: " + DescribeBox(hBox));
    if (VisiblePage(hWizard) == hBefore)
        return Fail(std::string("the wizard did not turn the page ") + kStuck);
    // The page is shown first and takes the keyboard last.
    if (!Answers(hWizard) || !WaitUntil([&] { return HasFocus(hWizard); }))
        return Fail(std::string("the wizard did not settle on the page ") + kStuck);
    return 0;
}

int PrintRect(HWND hWizard, bool bBoxOnly) {
    if (!Answers(hWizard)) return Fail(std::string("the wizard did not answer ") + kStuck);
    RECT rect{};
    HWND hBox = FindOwnedDialog(hWizard);
    if (bBoxOnly && hBox == nullptr) return Fail("there is no box over the wizard");
    if (!bBoxOnly) {
        ::GetWindowRect(hWizard, &rect);
        Paint(hWizard);
    }
    if (hBox != nullptr) {
        RECT box{};
        ::GetWindowRect(hBox, &box);
        ::UnionRect(&rect, &rect, &box);
        Paint(hBox);
    }
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    RECT inside{};
    ::IntersectRect(&inside, &rect, &desktop);
    if (!::EqualRect(&inside, &rect)) {
        return Fail("the wizard lies partly outside the desktop (" +
                    std::to_string(desktop.right - desktop.left) + "x" +
                    std::to_string(desktop.bottom - desktop.top) + "): it would be cut");
    }
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
    return 0;
}

// The item of `hTree` that the tree control gives for `nCode` from `hItem` (TVM_GETNEXTITEM).
HTREEITEM TreeItem(HWND hTree, HTREEITEM hItem, UINT nCode) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hTree, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem),
                          SMTO_NORMAL, kStuckMs, &result);
    return reinterpret_cast<HTREEITEM>(result);
}

// `hItem` expanded (its rows inserted by the wizard as for a click on its button); its first row.
HTREEITEM ExpandItem(HWND hTree, HTREEITEM hItem) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hItem),
                          SMTO_NORMAL, kStuckMs, &result);
    return TreeItem(hTree, hItem, TVGN_CHILD);
}

int ShowTree(HWND hWizard) {
    HWND hButton = FindControl(VisiblePage(hWizard), IDC_BUTTON_VIEW);
    if (hButton == nullptr) return Fail("the visible page has no button for the tree");
    Press(hButton);
    HWND hWindow = WaitForBox(hWizard);
    if (hWindow == nullptr) return Fail(std::string("the tree did not come up ") + kStuck);
    HWND hTree = ::GetDlgItem(hWindow, IDC_TREE_MODULE);
    const HTREEITEM hRoot = TreeItem(hTree, nullptr, TVGN_ROOT);
    const HTREEITEM hFirstMap = TreeItem(hTree, hRoot, TVGN_CHILD);
    const HTREEITEM hSecondMap = TreeItem(hTree, hFirstMap, TVGN_NEXT);
    HTREEITEM hLastMap = hSecondMap;
    while (HTREEITEM hNext = TreeItem(hTree, hLastMap, TVGN_NEXT)) hLastMap = hNext;
    if (hSecondMap == nullptr || hLastMap == hSecondMap)
        return Fail("the module has fewer than three maps");
    ExpandItem(hTree, ExpandItem(hTree, hSecondMap));
    const HTREEITEM hBank = ExpandItem(hTree, ExpandItem(hTree, hLastMap));
    if (ExpandItem(hTree, hBank) == nullptr) return Fail("the drum-set map's bank has no keys");
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hBank),
                          SMTO_NORMAL, kStuckMs, &result);
    ::SendMessageTimeoutW(hTree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(hRoot),
                          SMTO_NORMAL, kStuckMs, &result);
    return Answers(hWindow) ? 0 : Fail(std::string("the tree did not answer ") + kStuck);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    HWND hWizard = nullptr;
    if (!WaitUntil([&] { return (hWizard = FindWizard()) != nullptr; }))
        return Fail(std::string("the wizard's window did not show up ") + kStuck);
    if (command == L"wait") {
        if (!WaitUntil([&] { return HasFocus(hWizard); }) || !Answers(hWizard))
            return Fail(std::string("the wizard did not take the keyboard ") + kStuck);
        return 0;
    }
    if (command == L"rect" && argc == 2) return PrintRect(hWizard, false);
    if (command == L"rect" && argc == 3 && std::wstring(argv[2]) == L"box")
        return PrintRect(hWizard, true);
    if (command == L"tree") return ShowTree(hWizard);
    if (command == L"add" && argc == 3)
        return ChooseInFileDialog(hWizard, FindControl(hWizard, IDC_BUTTON_ADD), argv[2]);
    if (command == L"export" && argc == 3)
        return ChooseInFileDialog(hWizard, FindControl(hWizard, IDC_BUTTON_EXPORT), argv[2]);
    if (command == L"type" && argc == 4) {
        HWND hEdit = FindControl(hWizard, _wtoi(argv[2]));
        if (hEdit == nullptr) return Fail("the visible page has no such edit");
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]),
                                   SMTO_NORMAL, kStuckMs, &result)) {
            return Fail(std::string("the wizard did not take the text ") + kStuck);
        }
        return 0;
    }
    if (command == L"next") return Turn(hWizard, IDOK);
    if (command == L"back") return Turn(hWizard, IDC_BUTTON_BACK);
    if (command == L"exit") {
        Press(::GetDlgItem(hWizard, IDCANCEL));
        HWND hBox = nullptr;
        WaitUntil(
            [&] { return !::IsWindow(hWizard) || (hBox = FindOwnedDialog(hWizard)) != nullptr; });
        if (hBox != nullptr) return Fail("the wizard asks " + DescribeBox(hBox));
        if (::IsWindow(hWizard)) return Fail(std::string("the wizard did not close ") + kStuck);
        return 0;
    }
    if (command == L"about") {
        ::PostMessageW(hWizard, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        return 0;
    }
    if (command == L"wait-box") {
        return WaitForBox(hWizard) != nullptr
                   ? 0
                   : Fail(std::string("no box came up over the wizard with the keyboard on it ") +
                          kStuck);
    }
    if (command == L"close-box") {
        HWND hBox = FindOwnedDialog(hWizard);
        if (hBox == nullptr) return Fail("there is no box over the wizard");
        Press(::GetDlgItem(hBox, IDOK));
        if (!WaitUntil([&] { return !::IsWindow(hBox); }))
            return Fail(std::string("the box did not close ") + kStuck);
        // Back in the wizard's own loop, with the keyboard returned to it.
        if (!Answers(hWizard) || !WaitUntil([&] { return HasFocus(hWizard); }))
            return Fail(std::string("the wizard did not take the keyboard back ") + kStuck);
        return 0;
    }
    return 2;
}
