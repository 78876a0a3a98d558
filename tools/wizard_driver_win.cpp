// wizard_driver.exe: works the running wizard (mapweld.exe) from another process, as a user
// would, for the screenshot script. One command per run:
//
//   wait                 waits for the wizard's window
//   rect                 prints the wizard's window rectangle: X Y WIDTH HEIGHT
//   add PATH             Add..., types PATH into the open dialog, Open
//   type ID TEXT         sets the text of edit ID on the visible page
//   next | back | exit   presses the wizard's button
//   export PATH          Write out, types PATH into the save dialog, Save
//   about                opens the About box from the system menu
//   wait-box             waits for a dialog box over the wizard (a message box, the About box)
//   close-box            presses OK in that box
//
// Exit code 0 on success, 1 when the wizard or a dialog does not show up in time, 2 on bad use.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

const wchar_t kCaption[] = L"imdファイル→Velmar音源定義ファイルコンバータ";

HWND FindWizard() { return ::FindWindowW(L"#32770", kCaption); }

// Waits up to 20 s for `find` to give a window.
template <class Find>
HWND WaitFor(Find find) {
    for (int i = 0; i < 400; ++i) {
        if (HWND hWnd = find(); hWnd && ::IsWindowVisible(hWnd)) return hWnd;
        ::Sleep(50);
    }
    return nullptr;
}

// A dialog box owned by the wizard: a message box, the About box, a file dialog.
HWND FindOwnedDialog(HWND hWizard) {
    struct Search {
        HWND hOwner;
        HWND hFound;
    } search{hWizard, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t className[32] = L"";
            ::GetClassNameW(hWnd, className, 32);
            if (::GetWindow(hWnd, GW_OWNER) == s->hOwner && wcscmp(className, L"#32770") == 0 &&
                ::IsWindowVisible(hWnd)) {
                s->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The control `nID` anywhere under `hParent` (the pages are child dialogs of the wizard).
HWND FindControl(HWND hParent, int nID) {
    struct Search {
        int nID;
        HWND hFound;
    } search{nID, nullptr};
    ::EnumChildWindows(
        hParent,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hWnd) == s->nID && ::IsWindowVisible(hWnd)) {
                s->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// Posted, so that a button that opens a modal dialog does not hold this program.
void Press(HWND hButton) { ::PostMessageW(hButton, BM_CLICK, 0, 0); }

// Types `path` as the file name of the file dialog that opens after `hButton` and confirms it.
bool ChooseInFileDialog(HWND hWizard, HWND hButton, const std::wstring& path) {
    Press(hButton);
    HWND hDialog = WaitFor([&] { return FindOwnedDialog(hWizard); });
    if (hDialog == nullptr) return false;
    // The file name field: a combo box (cmb13) or an edit (edt1), depending on the system.
    HWND hName = ::GetDlgItem(hDialog, 0x47C);
    if (hName == nullptr) hName = ::GetDlgItem(hDialog, 0x480);
    if (hName == nullptr) return false;
    ::Sleep(500);  // let the dialog finish filling its folder view
    ::SendMessageW(hName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    Press(::GetDlgItem(hDialog, IDOK));
    for (int i = 0; i < 400 && ::IsWindow(hDialog); ++i) ::Sleep(50);
    return !::IsWindow(hDialog);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    HWND hWizard = WaitFor(FindWizard);
    if (hWizard == nullptr) {
        std::fprintf(stderr, "wizard_driver: the wizard is not running\n");
        return 1;
    }
    if (command == L"wait") return 0;
    if (command == L"rect") {
        RECT rect{};
        ::GetWindowRect(hWizard, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top);
        return 0;
    }
    if (command == L"add" && argc == 3) {
        return ChooseInFileDialog(hWizard, FindControl(hWizard, IDC_BUTTON_ADD), argv[2]) ? 0 : 1;
    }
    if (command == L"export" && argc == 3) {
        return ChooseInFileDialog(hWizard, FindControl(hWizard, IDC_BUTTON_EXPORT), argv[2]) ? 0
                                                                                             : 1;
    }
    if (command == L"type" && argc == 4) {
        HWND hEdit = FindControl(hWizard, _wtoi(argv[2]));
        if (hEdit == nullptr) return 1;
        ::SendMessageW(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
        return 0;
    }
    if (command == L"next" || command == L"back" || command == L"exit") {
        const int nID = command == L"next" ? IDOK : command == L"back" ? IDC_BUTTON_BACK : IDCANCEL;
        Press(::GetDlgItem(hWizard, nID));
        ::Sleep(300);
        return 0;
    }
    if (command == L"about") {
        ::PostMessageW(hWizard, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        return 0;
    }
    if (command == L"wait-box") {
        return WaitFor([&] { return FindOwnedDialog(hWizard); }) ? 0 : 1;
    }
    if (command == L"close-box") {
        HWND hBox = FindOwnedDialog(hWizard);
        if (hBox == nullptr) return 1;
        Press(::GetDlgItem(hBox, IDOK));
        for (int i = 0; i < 400 && ::IsWindow(hBox); ++i) ::Sleep(50);
        return ::IsWindow(hBox) ? 1 : 0;
    }
    return 2;
}
