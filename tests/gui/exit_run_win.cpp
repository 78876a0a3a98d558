#include "exit_run_win.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/mapweld_app_win.h"
#include "app/mapweld_dlg_win.h"
#include "gui_support_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"

// ---- Counting the frees of one module record ----
//
// The whole program allocates through these; only frees of the watched address are counted.
// Once that address is handed out again, it holds another object and is no longer watched.

namespace {

const void* g_pWatched = nullptr;
bool g_bWatching = false;
int g_nFrees = 0;
// When set, a larger request is refused as the system refuses it when memory runs out.
std::size_t g_nRefusedAbove = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (g_nRefusedAbove != 0 && size > g_nRefusedAbove) throw std::bad_alloc();
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    if (p == g_pWatched) g_pWatched = nullptr;
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr && p == g_pWatched) ++g_nFrees;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace guitest {

namespace {

std::string g_report;
std::wstring g_reportPath;  // when set, written at each box: the program may end right after it

int ReportBox(HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
    g_report += mapweld::WideToUtf8(caption) + "\t" + std::to_string(type) + "\t" +
                mapweld::WideToUtf8(text) + "\n";
    if (!g_reportPath.empty()) WriteBytes(g_reportPath, g_report);
    return IDOK;
}

struct ExitRun {
    std::wstring state;
    std::wstring route;
    std::wstring imd;
    int failure = 0;
} g_run;

HWND FocusOn(HWND hMain, HWND hControl) {
    ::SendMessageW(hMain, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hControl), TRUE);
    return hControl;
}

void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { std::_Exit(kDidNotEnd); }

// Runs inside the wizard's modal loop once the window is up.
void CALLBACK Drive(HWND, UINT, UINT_PTR idEvent, DWORD) {
    CMapweldDlg& main = *GetMainDlg();
    HWND hMain = main.GetSafeHwnd();
    if (hMain == nullptr || !::IsWindowVisible(hMain)) return;
    ::KillTimer(nullptr, idEvent);

    // "-tree": the module's tree open beside the wizard when it ends.
    const std::wstring suffix = L"-tree";
    const bool bTree =
        g_run.state.size() > suffix.size() &&
        g_run.state.compare(g_run.state.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::wstring state =
        bTree ? g_run.state.substr(0, g_run.state.size() - suffix.size()) : g_run.state;
    CWnd* pExpected = main.GetStep(EStep::Imd);
    if (state != L"step1") {
        DropFiles(main.GetStep(EStep::Imd)->GetSafeHwnd(), {g_run.imd});
        Click(hMain, IDOK);
        pExpected = main.GetStep(EStep::Option);
    }
    if (state == L"step3") {
        Click(hMain, IDOK);
        pExpected = main.GetStep(EStep::Output);
    }
    if (state == L"step1-loaded") {
        Click(hMain, IDC_BUTTON_RESTART);
        pExpected = main.GetStep(EStep::Imd);
    }
    const std::vector<CDialog*> pages = VisiblePages(main);
    if (pages.size() != 1 || pages[0] != pExpected) g_run.failure = kWrongPage;
    if (bTree) {
        Click(pExpected->GetSafeHwnd(), IDC_BUTTON_VIEW);
        if (!main.GetModuleTree().IsOpen()) g_run.failure = kWrongPage;
    }
    if (main.GetModule()) {
        g_pWatched = main.GetModule();
        g_bWatching = true;
    }

    HWND hRestart = main.GetDlgItem(IDC_BUTTON_RESTART);
    if (g_run.route == L"exit-button") {
        ::PostMessageW(main.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
    } else if (g_run.route == L"close-box") {
        ::PostMessageW(hMain, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (g_run.route == L"alt-f4") {
        ::PostMessageW(FocusOn(hMain, hRestart), WM_SYSKEYDOWN, VK_F4, 1 | (KF_ALTDOWN << 16));
    } else if (g_run.route == L"escape-on-main") {
        ::PostMessageW(FocusOn(hMain, hRestart), WM_KEYDOWN, VK_ESCAPE, 1);
    } else {  // escape-in-page: the focus on the page's first control
        HWND hFirst = ::GetNextDlgTabItem(pExpected->GetSafeHwnd(), nullptr, FALSE);
        ::PostMessageW(FocusOn(hMain, hFirst), WM_KEYDOWN, VK_ESCAPE, 1);
    }
}

// After the window object is destroyed at exit: the record it held went exactly once.
void CheckRecordFreed() {
    if (g_bWatching && g_nFrees != 1) {
        std::fprintf(stderr, "the module record was freed %d times\n", g_nFrees);
        std::_Exit(kFreedWrongly);
    }
}

}  // namespace

int RunExport(const std::wstring& imd, const std::wstring& output, const std::wstring& report) {
    SetMessageBoxHook(ReportBox);
    CMapweldDlg* pMain = GetMainDlg();
    if (!pMain->LoadImdFiles({imd})) return kBadArguments;
    pMain->Export(output);
    WriteBytes(report, g_report);
    return 0;
}

namespace {

// Ends the wizard once it is on the screen and has handled what it posted to itself.
void CALLBACK EndWhenShown(HWND, UINT, UINT_PTR idEvent, DWORD) {
    HWND hMain = GetMainDlg()->GetSafeHwnd();
    if (hMain == nullptr || !::IsWindowVisible(hMain)) return;
    ::KillTimer(nullptr, idEvent);
    ::PostMessageW(hMain, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

int RunStart(const std::wstring& report) {
    SetMessageBoxHook(ReportBox);
    ::SetTimer(nullptr, 0, 50, EndWhenShown);
    const UINT_PTR idGiveUp = ::SetTimer(nullptr, 0, 30000, GiveUp);
    theApp.InitInstance();
    ::KillTimer(nullptr, idGiveUp);
    WriteBytes(report, g_report);
    return 0;
}

int RunExit(const std::wstring& state, const std::wstring& route, const std::wstring& imd) {
    g_run = {state, route, imd};
    // Registered before the window object exists, so it runs after that object's destruction.
    std::atexit(CheckRecordFreed);
    SetMessageBoxHook(ReportBox);
    ::SetTimer(nullptr, 0, 50, Drive);
    const UINT_PTR idGiveUp = ::SetTimer(nullptr, 0, 30000, GiveUp);

    const BOOL bResult = theApp.InitInstance();
    ::KillTimer(nullptr, idGiveUp);
    if (g_run.failure != 0) return g_run.failure;
    if (bResult != FALSE || GetMainDlg()->GetSafeHwnd() != nullptr) return kStillRunning;
    if (!g_report.empty()) {
        std::fprintf(stderr, "unexpected message boxes:\n%s", g_report.c_str());
        return kWrongPage;
    }
    return 0;
}

namespace {

// Runs inside the wizard's modal loop once the window is up: the file dropped on step 1 with
// large requests refused from now on, then Enter (Next), which loads it.
void CALLBACK LoadWithMemoryShort(HWND, UINT, UINT_PTR idEvent, DWORD) {
    CMapweldDlg& main = *GetMainDlg();
    HWND hMain = main.GetSafeHwnd();
    if (hMain == nullptr || !::IsWindowVisible(hMain)) return;
    ::KillTimer(nullptr, idEvent);
    g_nRefusedAbove = kRefusedAbove;
    DropFiles(main.GetStep(EStep::Imd)->GetSafeHwnd(), {g_run.imd});
    HWND hList = FocusOn(hMain, StepImd(main).m_listFiles.GetSafeHwnd());
    ::PostMessageW(hList, WM_KEYDOWN, VK_RETURN, 1);
}

}  // namespace

int RunOutOfMemory(const std::wstring& imd, const std::wstring& report) {
    g_run.imd = imd;
    g_reportPath = report;
    WriteBytes(report, "");
    SetMessageBoxHook(ReportBox);
    ::SetTimer(nullptr, 0, 50, LoadWithMemoryShort);
    ::SetTimer(nullptr, 0, 30000, GiveUp);
    theApp.InitInstance();
    return kStillRunning;  // the program should have ended inside
}

}  // namespace guitest
