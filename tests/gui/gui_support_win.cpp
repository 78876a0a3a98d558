/*
 * Plays the user and stands in for system dialogs so that tests can walk the real wizard inside
 * their own process. The helpers send clicks, drops and keys to the wizard's windows and read back
 * what they show, while two hooks replace message boxes and file dialogs. The hooks share
 * file-scope queues with the tests: a test scripts answers, acts, then takes what was recorded,
 * and InstallSeams has to run first so that nothing from an earlier test is left. Dialogs that
 * really open are read and closed by a DialogCloser that lives around the action. The rest makes
 * temporary files, runs programs as child processes and holds small definition files as input.
 */
#include "gui_support_win.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/wide_win.h"
#include "wingui/filedlg_win.h"
#include "wingui/msgbox_win.h"

namespace guitest {

namespace {

// The records in g_boxes and g_requests grow until a Take function moves them out. The answers are
// used up from the front, one for each box or dialog, in the order they were scripted.
std::vector<ShownBox> g_boxes;
std::deque<int> g_boxAnswers;
std::deque<FileDialogAnswer> g_answers;
std::vector<FileDialogRequest> g_requests;

// Without a scripted answer the box returns IDOK. That suits a plain notice, but a Yes/No question
// needs ScriptBoxAnswer first, since IDOK is neither of its buttons.
int RecordBox(HWND hOwner, const std::wstring& text, const std::wstring& caption, UINT type) {
    g_boxes.push_back({hOwner, text, caption, type});
    if (g_boxAnswers.empty()) return IDOK;
    const int nButton = g_boxAnswers.front();
    g_boxAnswers.pop_front();
    return nButton;
}

// Fills the buffer as the system does: the folder and the names of a multiple selection, or one
// full path, each closed by a zero, the list by one more; a selection that does not fit fails.
bool AnswerFileDialog(OPENFILENAMEW& ofn, bool bOpen, DWORD& dwError) {
    // Taken before anything is written back: lpstrFile carries the proposed name in and the
    // selection out, so the name would be lost after the copy below.
    FileDialogRequest request{bOpen,
                              ofn.hwndOwner,
                              ofn.lpstrDefExt ? ofn.lpstrDefExt : L"",
                              ofn.lpstrFile,
                              ofn.lpstrInitialDir ? ofn.lpstrInitialDir : L"",
                              L"",
                              ofn.Flags,
                              ofn.nMaxFile};
    if (ofn.lpstrFilter != nullptr) {
        // The filter is a run of zero-terminated strings closed by an empty one. For "A", "*.a" p
        // moves from 0 to 2 to 6 and stops on the closing zero; assigning up to p + 1 keeps all 7
        // characters, the zeros included.
        const wchar_t* p = ofn.lpstrFilter;
        while (*p != L'\0') p += wcslen(p) + 1;
        request.filter.assign(ofn.lpstrFilter, p + 1);
    }
    // Stored before the answer is looked at, so a dialog that is cancelled, fails or has no script
    // still leaves its request for the test to inspect.
    g_requests.push_back(request);

    // The test fails here, yet the caller sees an ordinary cancel (false with error 0), so the
    // wizard can go on and the test can finish.
    if (g_answers.empty()) {
        ADD_FAILURE() << "a file dialog opened with no answer scripted";
        dwError = 0;
        return false;
    }
    const FileDialogAnswer answer = g_answers.front();
    g_answers.pop_front();
    if (!answer.bOK) {
        dwError = answer.dwError;
        return false;
    }
    std::wstring selection;
    // ChooseFile leaves the folder empty and gets one full path. Anything with a folder takes the
    // list form: folder C:\d with a and b becomes C:\d, a, b, each followed by a zero.
    if (answer.files.size() == 1 && answer.folder.empty()) {
        selection = answer.files[0] + L'\0';
    } else {
        selection = answer.folder + L'\0';
        for (const std::wstring& name : answer.files) selection += name + L'\0';
    }
    selection += L'\0';
    // Both sizes count characters with the zeros: C:\a needs 4 + 2 = 6, so it fits a buffer of 6
    // and fails with 5. The check must come before the copy, which has no bound of its own.
    if (selection.size() > ofn.nMaxFile) {
        dwError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::copy(selection.begin(), selection.end(), ofn.lpstrFile);
    return true;
}

// A hook procedure gets no pointer from the one who installed it, so it finds the closer here.
// There is room for one closer at a time.
DialogCloser* g_pCloser = nullptr;

// The system calls this on the test's thread just before a window is activated, which is how a
// dialog can be handled while its modal loop blocks the test. The contents are read first, then
// the OK command is posted rather than sent, so that it waits for the dialog's own loop instead of
// ending the dialog in the middle of its activation.
LRESULT CALLBACK CloseOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_pCloser != nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        wchar_t className[32] = L"";
        ::GetClassNameW(hWnd, className, 32);
        // #32770 is the system's class for dialog boxes. Child dialogs and the wizard's main
        // window are ruled out, as the IDOK posted below would otherwise press a button of the
        // wizard itself.
        const bool bDialogBox = wcscmp(className, L"#32770") == 0 &&
                                !(::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) &&
                                hWnd != GetMainDlg()->GetSafeHwnd();
        // A dialog can be activated more than once, for instance after a box of its own closes.
        // The property marks it as seen, so it is recorded and answered once.
        if (bDialogBox && !::GetPropW(hWnd, L"mapweld-test-seen")) {
            ::SetPropW(hWnd, L"mapweld-test-seen", hWnd);
            SeenDialog seen{::GetWindow(hWnd, GW_OWNER), WindowText(hWnd), {}, {}, nullptr, {}};
            ::GetWindowRect(hWnd, &seen.rect);
            for (HWND h = ::GetWindow(hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
                ::GetClassNameW(h, className, 32);
                if (_wcsicmp(className, L"ListBox") == 0) {
                    const LRESULT count = ::SendMessageW(h, LB_GETCOUNT, 0, 0);
                    for (LRESULT i = 0; i < count; ++i) {
                        // LB_GETTEXTLEN leaves out the closing zero that LB_GETTEXT writes, hence
                        // the extra character. For "abc" the buffer has 4 characters, LB_GETTEXT
                        // returns 3, and the resize drops the zero.
                        std::wstring item(
                            static_cast<size_t>(::SendMessageW(h, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
                        item.resize(static_cast<size_t>(::SendMessageW(
                            h, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
                        seen.items.push_back(item);
                    }
                }
                if (_wcsicmp(className, L"Static") != 0) continue;
                // The type is a number within the mask, not a single flag: SS_ICON is 3, SS_CENTER
                // 1 and SS_RIGHT 2, so testing bits without comparing would take centred text for
                // an icon.
                if ((::GetWindowLongPtrW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    seen.hIcon = reinterpret_cast<HICON>(::SendMessageW(h, STM_GETICON, 0, 0));
                } else if (::GetWindowTextLengthW(h) > 0) {
                    seen.texts.push_back(WindowText(h));
                }
            }
            g_pCloser->seen.push_back(seen);
            ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(hWnd, IDOK)));
        }
    }
    // The result matters: a nonzero value from a CBT hook would stop the activation.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// ---- Acting as the user ----

void Click(HWND hDialog, int nID) {
    // GetDlgItem searches direct children only, so a button on a page needs the page's window, not
    // the main one. The checks refuse what a user could not click; a failed one returns from Click
    // alone, and the caller goes on. BM_CLICK is sent, so the click's whole handling, a modal
    // dialog included, is over when Click returns.
    HWND hButton = ::GetDlgItem(hDialog, nID);
    ASSERT_NE(hButton, nullptr) << "no control " << nID;
    ASSERT_TRUE(::IsWindowVisible(hButton)) << "control " << nID << " cannot be seen";
    ASSERT_TRUE(::IsWindowEnabled(hButton)) << "control " << nID << " is disabled";
    ::SendMessageW(hButton, BM_CLICK, 0, 0);
}

// Builds the memory block that WM_DROPFILES carries, a DROPFILES header with the list of paths
// right behind it. With bWide false the paths go through the ANSI code page, where characters it
// lacks are replaced.
void DropFiles(HWND hTarget, const std::vector<std::wstring>& paths, bool bWide) {
    std::string list;  // the paths, each closed by a zero, the list by one more
    for (const std::wstring& path : paths) {
        if (bWide) {
            // The count is in bytes, two per character with the closing zero: C:\a adds (4 + 1) *
            // 2 = 10.
            list.append(reinterpret_cast<const char*>(path.c_str()), (path.size() + 1) * 2);
        } else {
            // The length -1 makes the returned size include the closing zero, so appending the
            // whole string also appends the separator.
            const int size =
                ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string ansi(static_cast<size_t>(size), '\0');
            ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi.data(), size, nullptr, nullptr);
            list += ansi;
        }
    }
    list.append(bWide ? 2 : 1, '\0');

    // GMEM_ZEROINIT leaves the drop point at 0,0 and marked as client coordinates, so only the
    // offset of the list and its character width need setting.
    HGLOBAL hDrop = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    ASSERT_NE(hDrop, nullptr);
    auto* pDrop = static_cast<DROPFILES*>(::GlobalLock(hDrop));
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = bWide;
    std::memcpy(reinterpret_cast<char*>(pDrop) + sizeof(DROPFILES), list.data(), list.size());
    ::GlobalUnlock(hDrop);
    // The receiver owns the handle from here and releases it with DragFinish.
    ::SendMessageW(hTarget, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
}

void ClickCheckBox(HWND hList, int nIndex) {
    ASSERT_TRUE(::IsWindowVisible(hList)) << "nobody could click a hidden list";
    RECT bounds{};
    // LVM_GETITEMRECT reads from left which part of the item is wanted and then overwrites it with
    // the coordinate.
    bounds.left = LVIR_BOUNDS;
    ASSERT_TRUE(::SendMessageW(hList, LVM_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(&bounds)));
    // The box stands at the item's left end, before its label.
    LVHITTESTINFO hit{};
    hit.pt = {bounds.left, (bounds.top + bounds.bottom) / 2};
    // Walks right one pixel at a time at half the item's height until the control itself reports
    // the box, so no box size or indent is assumed.
    for (; hit.pt.x < bounds.right; ++hit.pt.x) {
        ::SendMessageW(hList, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags & LVHT_ONITEMSTATEICON) break;
    }
    ASSERT_TRUE(hit.flags & LVHT_ONITEMSTATEICON) << "no box on item " << nIndex;
    // Moves off the box's edge to a point well inside it.
    hit.pt.x += 2;
    // Both messages are posted because a list view waits in a loop of its own after the button
    // goes down; with the release already queued, that loop finds it and ends.
    const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
    ::PostMessageW(hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hList, WM_LBUTTONUP, 0, at);
    // Empties the thread's queue, so whatever else was posted is handled too before the function
    // returns. As in a modal dialog, a message IsDialogMessageW has processed must not be
    // dispatched again.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageW(GetMainDlg()->GetSafeHwnd(), &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void PressKey(HWND hFocus, UINT vk) {
    // The focus moves as the dialog manager moves it (Tab, a click), which also makes a focused
    // push button the default one.
    ::SendMessageW(GetMainDlg()->GetSafeHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFocus),
                   TRUE);
    // Handed straight to the dialog manager instead of being queued, so Enter, Escape or Tab act
    // as they do in the wizard's modal loop before PressKey returns. Only the key going down is
    // simulated, with a repeat count of 1.
    MSG msg{hFocus, WM_KEYDOWN, vk, 1, 0, {0, 0}};
    if (!::IsDialogMessageW(GetMainDlg()->GetSafeHwnd(), &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// ---- What the wizard shows ----

CStepImdDlg& StepImd(CMapweldDlg& main) {
    return *dynamic_cast<CStepImdDlg*>(main.GetStep(EStep::Imd));
}

// Each pair is the label of the item's first column and whether its box is checked.
std::vector<std::pair<std::wstring, bool>> ListViewItems(HWND hList) {
    std::vector<std::pair<std::wstring, bool>> items;
    const int count = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // A label longer than MAX_PATH - 1 characters is cut by the control.
        wchar_t text[MAX_PATH] = L"";
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        ::SendMessageW(hList, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        // The box is drawn from a state image: index 1 is unchecked, 2 checked. A list without
        // check boxes has index 0, which reads as unchecked.
        const UINT state =
            static_cast<UINT>(::SendMessageW(hList, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        items.emplace_back(text, (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
    }
    return items;
}

std::vector<std::wstring> ListedPaths(CMapweldDlg& main) {
    std::vector<std::wstring> paths;
    const CListBox& list = StepImd(main).m_listFiles;
    for (int i = 0; i < list.GetCount(); ++i) paths.push_back(list.GetText(i));
    return paths;
}

std::vector<CDialog*> VisiblePages(CMapweldDlg& main) {
    std::vector<CDialog*> pages;
    for (HWND h = main.GetWindow(GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // A child window without a CDialog object behind it, such as a button of the main window,
        // gives null and is passed over.
        auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
        // Tests the page's own style bit. IsWindowVisible would also require the main window to be
        // visible.
        if (pDialog && (pDialog->GetStyle() & WS_VISIBLE)) pages.push_back(pDialog);
    }
    return pages;
}

bool IsEnabled(CMapweldDlg& main, int nID) {
    return ::IsWindowEnabled(main.GetDlgItem(nID)) != FALSE;
}

std::wstring WindowText(HWND hWnd) {
    // The length leaves out the closing zero and may be larger than the real text, so the string
    // is cut to the count actually copied. A window without text gives an empty string.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hWnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hWnd, text.data(), int(text.size()))));
    return text;
}

// ---- The seams ----

std::vector<ShownBox> TakeBoxes() { return std::exchange(g_boxes, {}); }

// An answer that no box uses stays queued and goes to a later box, until InstallSeams clears it.
void ScriptBoxAnswer(int nButton) { g_boxAnswers.push_back(nButton); }

FileDialogAnswer ChooseFiles(const std::wstring& folder, const std::vector<std::wstring>& names) {
    return {true, 0, folder, names};
}

FileDialogAnswer ChooseFile(const std::wstring& path) { return {true, 0, L"", {path}}; }

// Error 0 is a plain cancel; another value makes the dialog fail with that code.
FileDialogAnswer CancelDialog(DWORD dwError) { return {false, dwError, L"", {}}; }

void ScriptFileDialog(const FileDialogAnswer& answer) { g_answers.push_back(answer); }

std::vector<FileDialogRequest> TakeFileDialogRequests() { return std::exchange(g_requests, {}); }

// A count above zero after an action means that a scripted dialog did not open.
size_t PendingFileDialogAnswers() { return g_answers.size(); }

void InstallSeams() {
    g_boxes.clear();
    g_boxAnswers.clear();
    g_answers.clear();
    g_requests.clear();
    SetMessageBoxHook(RecordBox);
    SetFileDialogHook(AnswerFileDialog);
}

// Leaves the queues alone, so boxes and requests recorded so far can still be taken.
void RemoveSeams() {
    SetMessageBoxHook(nullptr);
    SetFileDialogHook(nullptr);
}

// ---- Real dialogs ----

DialogCloser::DialogCloser()
    : m_hHook(::SetWindowsHookExW(WH_CBT, CloseOnActivate, nullptr, ::GetCurrentThreadId())) {
    // The hook covers the calling thread only, so dialogs shown by other threads or programs are
    // not closed.
    EXPECT_NE(m_hHook, nullptr);
    g_pCloser = this;
}

DialogCloser::~DialogCloser() {
    // Cleared before the hook goes, so a call in between finds no closer and just passes the event
    // on.
    g_pCloser = nullptr;
    ::UnhookWindowsHookEx(m_hHook);
}

// ---- Files ----

std::wstring ExecutablePath() {
    // Large enough for the longest path Windows allows, where MAX_PATH could cut it.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// For gui_test.exe this is gui_test, which the out-of-memory test expects as the caption of the
// program's box.
std::wstring ExecutableTitle() { return std::filesystem::path(ExecutablePath()).stem().wstring(); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    return folder + L'\\' + name;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // Binary mode keeps \r\n and other bytes exactly as given; an existing file is replaced.
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write a fixture file";
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::wstring& path) { return std::filesystem::exists(path); }

std::wstring MakeTempFolder() {
    static int counter = 0;
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    // The process id keeps programs that run side by side apart, the counter the calls within one:
    // process 1234's second folder is mapweld-gui-1234-2.
    const std::wstring folder = std::wstring(temp) + L"mapweld-gui-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter);
    // An earlier process may have had the same id and left its folder behind; the test must start
    // with an empty one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void RemoveFolder(const std::wstring& folder) {
    // With the error code the call does not throw, so a file still in use does not fail the test
    // during cleanup.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

std::vector<std::wstring> EscapedPaths(const std::wstring& folder) {
    std::vector<std::wstring> paths;
    // For C:\t\out the candidates are C:\t\outxml.xml and C:\t.xml, both outside the folder. Only
    // those where nothing exists at the moment of the call are returned.
    for (const std::wstring& path :
         {folder + L"xml.xml", folder.substr(0, folder.find_last_of(L'\\')) + L".xml"}) {
        if (!FileExists(path)) paths.push_back(path);
    }
    return paths;
}

namespace {

// Programs get as long as a test may wait for them.
testutil::SpawnOptions StuckLimit() {
    testutil::SpawnOptions options;
    options.timeLimit = testutil::kStuckAfterSeconds;
    return options;
}

std::vector<std::string> Narrowed(const std::vector<std::wstring>& args) {
    std::vector<std::string> narrowed;
    for (const std::wstring& arg : args) narrowed.push_back(Narrow(arg));
    return narrowed;
}

// A run that did not start or end in time fails the test here, even if the caller ignores the
// result, and returns 4294967295, which matches none of the expected exit codes.
DWORD ExitCode(const testutil::Spawned& run) {
    if (!run.started) ADD_FAILURE() << run.error;
    if (run.timedOut) ADD_FAILURE() << "a program did not end in time";
    return run.started && !run.timedOut ? static_cast<DWORD>(run.status) : DWORD(-1);
}

}  // namespace

// Returns while the program is still running, so several can run side by side: the exit test
// starts 6 * 5 = 30 before it calls WaitForProgram on the first.
testutil::Running StartProgram(const std::wstring& program, const std::vector<std::wstring>& args) {
    return testutil::Start(Narrow(program), Narrowed(args), StuckLimit());
}

DWORD WaitForProgram(testutil::Running& program) { return ExitCode(program.Wait()); }

DWORD RunProgram(const std::wstring& program, const std::vector<std::wstring>& args) {
    return ExitCode(testutil::Spawn(Narrow(program), Narrowed(args), StuckLimit()));
}

DWORD RunProgramToFile(const std::wstring& program, const std::vector<std::wstring>& args,
                       const std::wstring& output) {
    testutil::SpawnOptions options = StuckLimit();
    options.output = testutil::Output::File;
    options.outputFile = Narrow(output);
    return ExitCode(testutil::Spawn(Narrow(program), Narrowed(args), options));
}

std::wstring CommandLineProgram() { return JoinPath(ExecutableFolder(), MAPWELD_CLI_NAME); }

std::wstring ExecutableFolder() {
    const std::wstring exe = ExecutablePath();
    return exe.substr(0, exe.find_last_of(L'\\'));
}

std::string TemplateDeclaring(const std::string& encoding) {
    std::string text = ReadBytes(JoinPath(ExecutableFolder(), L"template.xml"));
    const size_t at = text.find("Shift_JIS");
    EXPECT_NE(at, std::string::npos);
    // Only the first mention of the encoding changes, 9 being the length of Shift_JIS; the
    // remaining bytes stay as they were. The test for npos is needed because EXPECT_NE does not
    // stop the function and replace would throw.
    if (at != std::string::npos) text.replace(at, 9, encoding);
    return text;
}

void RunBesideTemplate(const std::string& templateText, const std::string& test,
                       const std::vector<std::string>& env) {
    // The wizard takes the template beside its own program, so trying another one means running a
    // copy of this program from a folder that holds it. The command line program goes along
    // because CommandLineProgram looks for it beside the running executable.
    const std::wstring folder = MakeTempFolder();
    const std::wstring copy = JoinPath(folder, L"gui_test.exe");
    ASSERT_TRUE(::CopyFileW(ExecutablePath().c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(CommandLineProgram().c_str(),
                            JoinPath(folder, MAPWELD_CLI_NAME).c_str(), FALSE));
    WriteBytes(JoinPath(folder, L"template.xml"), templateText);

    testutil::SpawnOptions options;
    options.env = env;
    options.timeLimit = testutil::kStuckAfterSeconds;
    const testutil::Spawned run =
        testutil::Spawn(Narrow(copy), {"--gtest_filter=" + test}, options);
    EXPECT_EQ(run.status, 0) << run.error << run.out << run.err;
    // Exit status 0 is not enough: GoogleTest also ends with 0 when the filter matches no test or
    // the test skips itself, and then reports 0 tests passed.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    RemoveFolder(folder);
}

std::wstring Widen(const std::string& utf8) { return mapweld::Utf8ToWide(utf8); }

std::string Narrow(const std::wstring& wide) { return mapweld::WideToUtf8(wide); }

std::wstring WidenAnsi(const std::string& ansi) {
    // Given an explicit length, the conversion counts no closing zero, so the string needs no
    // trimming. The result depends on the machine's ANSI code page.
    const int count = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), count);
    return wide;
}

// ---- Small imd files ----

// テスト音源 in Shift-JIS: 83 65 83 58 83 67 89 B9 8C B9.
const char kInstrumentsName[] = "\x83\x65\x83\x58\x83\x67\x89\xB9\x8C\xB9";

// The Name line holds the same ten bytes as kInstrumentsName. The second tone has "-" in place of
// two numbers, and &, < and > in its name, which XML text must escape.
const char kInstrumentsImd[] =
    "[IMD]\r\n"
    "Name=\x83\x65\x83\x58\x83\x67\x89\xB9\x8C\xB9\r\n"
    "1=Tones\r\n"
    "[Tones]\r\n"
    "Name=GM\r\n"
    "1=N,0,0,0,Piano 1\r\n"
    "2=N,-,-,1,Piano & <Strings>\r\n";

// The [IMD] section has no Name line. The D line leads on to [StandardKeys], where the keys are
// listed, and one key name contains quotes.
const char kDrumsOnlyImd[] =
    "[IMD]\r\n"
    "1=Kits\r\n"
    "[Kits]\r\n"
    "Name=GM Drums\r\n"
    "1=D,-,-,0,StandardKeys\r\n"
    "[StandardKeys]\r\n"
    "Name=Standard Set\r\n"
    "36=Bass Drum\r\n"
    "38=Snare \"Tight\"\r\n";

// Uses the section name Tones again, as kInstrumentsImd does, but with other names and numbers, so
// the contents of the two files can be told apart.
const char kSecondImd[] =
    "[IMD]\r\n"
    "Name=Second\r\n"
    "1=Tones\r\n"
    "[Tones]\r\n"
    "Name=Other\r\n"
    "1=N,1,2,3,Organ\r\n";

// Synth A uses only Tones A. Synth B's kit hangs together through the number 128, which has to
// agree in its Patch, Key and Drum lines.
const char kTwoSynthsIns[] =
    "; two instruments, one with a drum kit\r\n"
    ".Patch Names\r\n"
    "[Tones A]\r\n"
    "0=Piano A\r\n"
    "1=Bright A\r\n"
    "[Tones B]\r\n"
    "0=Organ B\r\n"
    "[Kits B]\r\n"
    "0=Kit B\r\n"
    ".Note Names\r\n"
    "[Keys B]\r\n"
    "36=Kick B\r\n"
    ".Instrument Definitions\r\n"
    "[Synth A]\r\n"
    "Patch[0]=Tones A\r\n"
    "[Synth B]\r\n"
    "Patch[0]=Tones B\r\n"
    "Patch[128]=Kits B\r\n"
    "Key[128,0]=Keys B\r\n"
    "Drum[128,0]=1\r\n";

// Each entry is the text shown and its pattern. The first pattern joins the other three, so a
// change to one of those belongs in the first as well.
const std::pair<const char*, const char*> kFilterEntries[4] = {
    {"定義ファイル(*.imd;*.ins;*.midnam)", "*.imd;*.ins;*.midnam"},
    {"imdファイル(*.imd)", "*.imd"},
    {"insファイル(*.ins)", "*.ins"},
    {"MIDNAMファイル(*.midnam)", "*.midnam"},
};

}  // namespace guitest
