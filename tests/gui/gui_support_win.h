// Driving the real wizard from a test: clicks, drops, the scripted message box and file dialog,
// the windows a test looks at, and files in a folder of its own.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/mapweld_dlg_win.h"
#include "spawn.h"
#include "wingui/filedlg_win.h"  // the dialog flags and error codes

namespace guitest {

// ---- Acting as the user ----

// Clicks the button `nID` of `hDialog` (BM_CLICK: the button itself notifies its dialog).
// Fails the test instead when the button is disabled or hidden, since nobody could click it.
void Click(HWND hDialog, int nID);
// Sends WM_DROPFILES with an HDROP built in memory as the shell builds it (wide or ANSI paths).
void DropFiles(HWND hTarget, const std::vector<std::wstring>& paths, bool bWide = true);
// Clicks the check box of item `nIndex` of a list view of this thread, as the mouse does: the
// button goes down and up on the box, and the list toggles it itself. The messages are posted, as
// the mouse's are, and handled before it returns. Fails the test when the list is hidden.
void ClickCheckBox(HWND hList, int nIndex);
// Sends a key press to `hFocus` the way the wizard's modal loop sees it: through the main
// window's dialog manager first, then to the window itself.
void PressKey(HWND hFocus, UINT vk);

// ---- What the wizard shows ----

// Step 1's page, and the files it lists.
CStepImdDlg& StepImd(CMapweldDlg& main);
std::vector<std::wstring> ListedPaths(CMapweldDlg& main);
// The page dialogs whose own style is visible, in z-order.
std::vector<CDialog*> VisiblePages(CMapweldDlg& main);
bool IsEnabled(CMapweldDlg& main, int nID);
// The items of a list view (of this thread or another of this program), each with whether its
// box is checked.
std::vector<std::pair<std::wstring, bool>> ListViewItems(HWND hList);
std::wstring WindowText(HWND hWnd);

// ---- The seams ----

struct ShownBox {
    HWND hOwner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Every box the program asked for since the last TakeBoxes; each was answered with the next
// scripted answer, or with OK when none is left.
std::vector<ShownBox> TakeBoxes();
void ScriptBoxAnswer(int nButton);

struct FileDialogRequest {
    bool bOpen;
    HWND hOwner;
    std::wstring defExt;
    std::wstring initialFile;
    std::wstring initialDir;  // empty when none was given
    std::wstring filter;      // with its zero separators
    DWORD flags;
    DWORD maxFile;
};
// An answer of the file dialog: OK with files, or not OK with an error code (0: cancel).
struct FileDialogAnswer {
    bool bOK;
    DWORD dwError;
    std::wstring folder;              // for a multiple selection
    std::vector<std::wstring> files;  // one full path, or names in `folder`
};
FileDialogAnswer ChooseFiles(const std::wstring& folder, const std::vector<std::wstring>& names);
FileDialogAnswer ChooseFile(const std::wstring& path);
FileDialogAnswer CancelDialog(DWORD dwError = 0);
// Queues answers for the next file dialogs; a dialog with no answer queued fails the test.
void ScriptFileDialog(const FileDialogAnswer& answer);
std::vector<FileDialogRequest> TakeFileDialogRequests();
size_t PendingFileDialogAnswers();

// Puts the recording message box and the scripted file dialog in place of the real ones.
void InstallSeams();
void RemoveSeams();

// ---- Real dialogs ----

struct SeenDialog {
    HWND hOwner;
    std::wstring caption;
    std::vector<std::wstring> texts;  // of its static texts, in z-order
    std::vector<std::wstring> items;  // of its list boxes
    HICON hIcon;                      // of its icon static, if it has one
    RECT rect;                        // where it stood on the screen
};
// While it exists, closes every dialog box (a message box, the About box) of this thread with
// OK as soon as it becomes active, and records what it showed.
class DialogCloser {
  public:
    DialogCloser();
    DialogCloser(const DialogCloser&) = delete;
    DialogCloser& operator=(const DialogCloser&) = delete;
    ~DialogCloser();

    std::vector<SeenDialog> seen;

  private:
    HHOOK m_hHook;
};

// ---- Files ----

std::wstring ExecutablePath();
std::wstring ExecutableTitle();  // the file name without folder and extension
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// A new empty folder under the temporary folder; RemoveFolder deletes it with its content.
std::wstring MakeTempFolder();
void RemoveFolder(const std::wstring& folder);
// Where Wine's save dialog writes a name of dots given in `folder` (it takes "..xml" for
// "<folder>xml.xml", "...xml" for the folder above with ".xml"), each that holds no file yet.
std::vector<std::wstring> EscapedPaths(const std::wstring& folder);

// Starts a program with these arguments, through the tests' runner (spawn.h).
testutil::Running StartProgram(const std::wstring& program, const std::vector<std::wstring>& args);
// Waits for a started program and returns its exit code; fails the test when the program cannot
// start or is stuck (testutil::kStuckAfterSeconds).
DWORD WaitForProgram(testutil::Running& program);
DWORD RunProgram(const std::wstring& program, const std::vector<std::wstring>& args);
// The same with the program's standard output written to `output`.
DWORD RunProgramToFile(const std::wstring& program, const std::vector<std::wstring>& args,
                       const std::wstring& output);
// The command line, mapweld-cli.exe, beside this program.
std::wstring CommandLineProgram();

// The folder of this program, where the wizard looks for its template.
std::wstring ExecutableFolder();
// The shipped template beside this program, declaring `encoding` instead of Shift_JIS (it is
// ASCII throughout).
std::string TemplateDeclaring(const std::string& encoding);
// Runs the test `test` ("Suite.Name") in a copy of this program, with the command line beside
// it, in a folder of its own with `templateText` as its template.xml and `env` set: the wizard
// there runs beside that template. Fails the test unless that one test ran and passed.
void RunBesideTemplate(const std::string& templateText, const std::string& test,
                       const std::vector<std::string>& env);

// UTF-8 to UTF-16 and back, as the program converts paths and messages; names from the system's
// ANSI code page to UTF-16.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::wstring WidenAnsi(const std::string& ansi);

// ---- Small imd files ----

// A module "テスト音源" in Shift-JIS with one instrument map and one drum map.
extern const char kInstrumentsImd[];
// Drum maps only: names no module.
extern const char kDrumsOnlyImd[];
// Names a second module, "Second".
extern const char kSecondImd[];
// The loaded name of kInstrumentsImd, Shift-JIS bytes.
extern const char kInstrumentsName[];
// An .ins file of two instrument definitions: "Synth A" (two programs) and "Synth B" (one program
// and a drum kit).
extern const char kTwoSynthsIns[];

// The open dialog's file types, as description and patterns (UTF-8), in its order.
extern const std::pair<const char*, const char*> kFilterEntries[4];

}  // namespace guitest
