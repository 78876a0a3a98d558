// The wizard under a keyboard: real keystrokes through the dialog manager, from every page. After
// every key the wizard must answer, show exactly the expected page, hold the focus on a visible,
// enabled control of that page or of its own button row, and leave the hidden pages untouched.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gui_support_win.h"
#include "live_wizard_win.h"
#include "res/messages.h"

using namespace guitest;

namespace {

HWND PageOf(CMapweldDlg& main, int nStep) {
    return nStep == 1   ? main.GetStep(EStep::Imd)->GetSafeHwnd()
           : nStep == 2 ? main.GetStep(EStep::Option)->GetSafeHwnd()
                        : main.GetStep(EStep::Output)->GetSafeHwnd();
}

// The texts of a page's controls and the items of its list: what a stray key could change.
std::wstring PageContent(HWND hPage) {
    std::wstring content;
    for (HWND h = ::GetWindow(hPage, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        content += WindowText(h) + L'\n';
        wchar_t className[32] = L"";
        ::GetClassNameW(h, className, 32);
        if (_wcsicmp(className, L"ListBox") != 0) continue;
        const LRESULT count = ::SendMessageW(h, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(static_cast<size_t>(::SendMessageW(h, LB_GETTEXTLEN, i, 0)) + 1,
                              L'\0');
            ::SendMessageW(h, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            content += item + L'\n';
        }
    }
    return content;
}

// Makes the save dialog remember `folder` as where this program saved last, as Wine keeps it: the
// program's file name and the folder under a letter of LastVisitedMRU, the letters in the order
// of use in MRUList. The object puts the list back as it was.
class RememberedFolder {
  public:
    explicit RememberedFolder(const std::wstring& folder) {
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &m_hKey, nullptr),
                  ERROR_SUCCESS);
        wchar_t list[64] = L"";
        DWORD size = sizeof(list) - sizeof(wchar_t);
        m_bHadList = ::RegQueryValueExW(m_hKey, L"MRUList", nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(list), &size) == ERROR_SUCCESS;
        m_strList = list;
        wchar_t exe[MAX_PATH] = L"";
        ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        const std::wstring program = std::wstring(exe).substr(std::wstring(exe).rfind(L'\\') + 1);
        const std::wstring entry = program + L'\0' + folder + L'\0';
        ::RegSetValueExW(m_hKey, kLetter, 0, REG_BINARY,
                         reinterpret_cast<const BYTE*>(entry.data()),
                         static_cast<DWORD>(entry.size() * sizeof(wchar_t)));
        std::wstring first = kLetter;
        for (const wchar_t c : m_strList)
            if (c != kLetter[0]) first += c;
        SetList(first);
    }
    ~RememberedFolder() {
        if (m_bHadList) {
            SetList(m_strList);
        } else {
            ::RegDeleteValueW(m_hKey, L"MRUList");
        }
        ::RegDeleteValueW(m_hKey, kLetter);
        ::RegCloseKey(m_hKey);
    }
    RememberedFolder(const RememberedFolder&) = delete;
    RememberedFolder& operator=(const RememberedFolder&) = delete;

  private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\LastVisitedMRU";
    static constexpr const wchar_t* kLetter = L"z";
    void SetList(const std::wstring& list) {
        ::RegSetValueExW(m_hKey, L"MRUList", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                         static_cast<DWORD>((list.size() + 1) * sizeof(wchar_t)));
    }
    HKEY m_hKey = nullptr;
    bool m_bHadList = false;
    std::wstring m_strList;
};

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = MakeTempFolder();
        InstallSeams();
        m_instruments = JoinPath(m_folder, L"inst.imd");
        m_drums = JoinPath(m_folder, L"drums.imd");
        m_second = JoinPath(m_folder, L"second.imd");
        WriteBytes(m_instruments, kInstrumentsImd);
        WriteBytes(m_drums, kDrumsOnlyImd);
        WriteBytes(m_second, kSecondImd);
    }
    void TearDown() override {
        RemoveSeams();
        TakeBoxes();
        TakeFileDialogRequests();
        RemoveFolder(m_folder);
    }

    // Which page is shown (0: the wizard has ended), and the hidden pages' content.
    struct State {
        int nStep = 0;
        std::map<int, std::wstring> hidden;
    };

    State Look(LiveWizard& wizard) {
        State state;
        if (!wizard.Running()) return state;
        const std::vector<CDialog*> pages = VisiblePages(wizard.Main());
        for (int nStep = 1; nStep <= 3; ++nStep) {
            HWND hPage = PageOf(wizard.Main(), nStep);
            if (pages.size() == 1 && pages[0]->GetSafeHwnd() == hPage) {
                state.nStep = nStep;
            } else {
                state.hidden[nStep] = PageContent(hPage);
            }
        }
        EXPECT_EQ(pages.size(), 1u) << "visible pages";
        return state;
    }

    // The focus is somewhere a person can see it and act from it.
    void ExpectUsableFocus(LiveWizard& wizard, int nStep) {
        wizard.Activate();
        HWND hFocus = wizard.Focus();
        ASSERT_NE(hFocus, nullptr) << "no control has the focus: keys go nowhere";
        EXPECT_TRUE(::IsWindowVisible(hFocus)) << "the focus is on a hidden control";
        EXPECT_TRUE(::IsWindowEnabled(hFocus)) << "the focus is on a disabled control";
        const bool bOnPage = ::IsChild(PageOf(wizard.Main(), nStep), hFocus);
        const bool bOnButtons = ::GetParent(hFocus) == wizard.MainHwnd();
        EXPECT_TRUE(bOnPage || bOnButtons) << "the focus is outside the visible page";
    }

    // Presses each key, checking the wizard after each.
    void PressAll(LiveWizard& wizard, const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            SCOPED_TRACE("after " + KeyName(key));
            const State before = Look(wizard);
            wizard.Press(key);
            if (!wizard.Running()) return;
            ASSERT_TRUE(wizard.Answers()) << "the wizard stopped answering";
            const State after = Look(wizard);
            ASSERT_NE(after.nStep, 0);
            for (const auto& [nStep, content] : after.hidden) {
                auto it = before.hidden.find(nStep);
                if (it != before.hidden.end()) {
                    EXPECT_EQ(content, it->second) << "hidden step " << nStep << " changed";
                }
            }
            ExpectUsableFocus(wizard, after.nStep);
        }
    }

    // The file name field of a file dialog: a combo box (cmb13) or an edit (edt1).
    static HWND NameField(HWND hDialog) {
        HWND hName = ::GetDlgItem(hDialog, 0x47C);
        return hName != nullptr ? hName : ::GetDlgItem(hDialog, 0x480);
    }

    std::wstring m_folder;
    std::wstring m_instruments;
    std::wstring m_drums;
    std::wstring m_second;  // names a module too: the load has nothing to tell
};

}  // namespace

// Each row starts the wizard, brings it to a page with the keyboard (after a drop of two files),
// presses the keys and says where the wizard must be: the page (0: ended), the control with the
// focus, and how many file dialogs opened. Boxes are answered with OK at once.
TEST_F(KeyboardTest, EveryKeyLeavesTheFocusOnTheVisiblePage) {
    const std::vector<Key> toStep1;
    const std::vector<Key> toStep2 = {Enter()};
    const std::vector<Key> toStep3 = {Enter(), Enter()};
    const struct {
        const char* what;
        std::vector<Key> start;
        std::vector<Key> keys;
        int nStep;
        int nFocusId;
        size_t nFileDialogs;
        std::vector<std::string> boxes;
    } rows[] = {
        // Step 1: the focus starts on the list.
        {"a drop, Enter, Tab, Space",
         toStep1,
         {Enter(), Tab(), Space()},
         2,
         IDC_EDIT_FOLDER,
         0,
         {}},
        {"Tab goes round the page and the buttons",
         toStep1,
         {Tab(), Tab(), Tab(), Tab(), Tab(), Tab()},
         1,
         IDC_LIST_FILES,
         0,
         {}},
        {"Shift+Tab goes back to Start over", toStep1, {ShiftTab()}, 1, IDC_BUTTON_RESTART, 0, {}},
        {"Alt+A opens the open dialog", toStep1, {Alt('A')}, 1, IDC_BUTTON_ADD, 1, {}},
        {"the letter A on a button opens it too",
         toStep1,
         {Tab(), Letter('A')},
         1,
         IDC_BUTTON_ADD,
         1,
         {}},
        {"Start over, then Enter on the empty list",
         toStep1,
         {ShiftTab(), Space(), Enter()},
         1,
         IDC_LIST_FILES,
         0,
         {msg::kNoImdFiles}},
        // Step 2: the focus starts on the name.
        {"letters, Alt+A and the hidden list's Alt+I type or do nothing",
         toStep2,
         {Letter('A'), Alt('A'), Alt('I'), Tab(), Tab(), Tab(), Letter('A'), Alt('A'), Alt('I')},
         2,
         IDOK,
         0,
         {}},
        {"Space on a focused Back",
         toStep2,
         {Tab(), Tab(), Tab(), Tab(), Space()},
         1,
         IDC_LIST_FILES,
         0,
         {}},
        {"Enter on a focused Back",
         toStep2,
         {Tab(), Tab(), Tab(), Tab(), Enter()},
         1,
         IDC_LIST_FILES,
         0,
         {}},
        {"Enter on a focused Next",
         toStep2,
         {Tab(), Tab(), Tab(), Enter()},
         3,
         IDC_BUTTON_EXPORT,
         0,
         {}},
        {"Space on a focused Next, then Tab to the tree's button",
         toStep2,
         {Tab(), Tab(), Tab(), Space(), Tab()},
         3,
         IDC_BUTTON_VIEW,
         0,
         {}},
        {"an empty name",
         toStep2,
         {Space(), {VK_BACK}, Enter()},
         2,
         IDC_EDIT_NAME,
         0,
         {msg::kEnterModuleName}},
        {"Escape ends the wizard", toStep2, {Escape()}, 0, 0, 0, {}},
        // Step 3: the focus starts on the export button.
        {"letters and Alt+A do nothing",
         toStep3,
         {Letter('X'), Letter('Y'), Letter('A'), Alt('A')},
         3,
         IDC_BUTTON_EXPORT,
         0,
         {}},
        {"Enter opens the save dialog", toStep3, {Enter()}, 3, IDC_BUTTON_EXPORT, 1, {}},
        {"Tab to Back and Space", toStep3, {Tab(), Tab(), Space()}, 2, IDC_EDIT_NAME, 0, {}},
        {"Back, then Tab and Space on Next",
         toStep3,
         {Tab(), Tab(), Space(), Tab(), Tab(), Tab(), Space()},
         3,
         IDC_BUTTON_EXPORT,
         0,
         {}},
        {"Shift+Tab to Start over and Space",
         toStep3,
         {ShiftTab(), Space()},
         1,
         IDC_LIST_FILES,
         0,
         {}},
        {"Escape ends the wizard", toStep3, {Escape()}, 0, 0, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (size_t i = 0; i < row.nFileDialogs; ++i) ScriptFileDialog(CancelDialog());
        LiveWizard wizard;
        DropFiles(PageOf(wizard.Main(), 1), {m_instruments, m_second});
        PressAll(wizard, row.start);
        PressAll(wizard, row.keys);

        const State end = Look(wizard);
        EXPECT_EQ(end.nStep, row.nStep);
        if (row.nStep != 0) {
            wizard.Activate();
            EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), row.nFocusId);
        }
        EXPECT_EQ(TakeFileDialogRequests().size(), row.nFileDialogs);
        const std::vector<ShownBox> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), row.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text, Widen(row.boxes[i]));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Step 2 with an .ins file of two definitions, from the name field: Tab order, Alt+I, the arrows
// and Space in the list, Enter with nothing checked and with one. Each row says where the wizard
// must be: the page, the control with the focus, the boxes, the boxes shown, and, on step 3,
// which definitions the record holds.
TEST_F(KeyboardTest, TheListOfDefinitionsTakesTheKeyboard) {
    const std::wstring synths = JoinPath(m_folder, L"synths.ins");
    WriteBytes(synths, kTwoSynthsIns);
    const Key down{VK_DOWN};
    const struct {
        const char* what;
        std::vector<Key> keys;
        int nStep;
        int nFocusId;
        std::vector<bool> checked;
        std::vector<std::string> boxes;
    } rows[] = {
        {"Tab from the folder reaches the list",
         {Tab(), Tab()},
         2,
         IDC_LIST_DEFINITIONS,
         {true, true},
         {}},
        {"Space unchecks the first",
         {Tab(), Tab(), Space()},
         2,
         IDC_LIST_DEFINITIONS,
         {false, true},
         {}},
        {"Down and Space uncheck the second",
         {Tab(), Tab(), down, Space()},
         2,
         IDC_LIST_DEFINITIONS,
         {true, false},
         {}},
        {"Alt+I goes to the list", {Alt('I'), Space()}, 2, IDC_LIST_DEFINITIONS, {false, true}, {}},
        {"Shift+Tab from the list goes back to the folder",
         {Alt('I'), ShiftTab()},
         2,
         IDC_EDIT_FOLDER,
         {true, true},
         {}},
        {"Space twice checks it again",
         {Alt('I'), Space(), Space()},
         2,
         IDC_LIST_DEFINITIONS,
         {true, true},
         {}},
        {"nothing checked: Enter says so and the keyboard stays in the list",
         {Alt('I'), Space(), down, Space(), Enter()},
         2,
         IDC_LIST_DEFINITIONS,
         {false, false},
         {msg::kChooseDefinitions}},
        {"then Space checks the second and Enter goes on",
         {Alt('I'), Space(), down, Space(), Enter(), Space(), Enter()},
         3,
         IDC_BUTTON_EXPORT,
         {false, true},
         {msg::kChooseDefinitions}},
        {"Enter in the list goes on with what is checked",
         {Alt('I'), Space(), Enter()},
         3,
         IDC_BUTTON_EXPORT,
         {false, true},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LiveWizard wizard;
        DropFiles(PageOf(wizard.Main(), 1), {synths});
        PressAll(wizard, {Enter()});
        ASSERT_EQ(Look(wizard).nStep, 2);
        HWND hList = ::GetDlgItem(PageOf(wizard.Main(), 2), IDC_LIST_DEFINITIONS);
        ASSERT_TRUE(::IsWindowVisible(hList));
        PressAll(wizard, row.keys);

        EXPECT_EQ(Look(wizard).nStep, row.nStep);
        wizard.Activate();
        EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), row.nFocusId);
        std::vector<bool> checked;
        for (const auto& item : ListViewItems(hList)) checked.push_back(item.second);
        EXPECT_EQ(checked, row.checked);
        if (row.nStep == 3) {
            std::vector<bool> chosen;
            for (const mapweld::DefinitionInfo& definition : wizard.Main().GetDefinitions())
                chosen.push_back(definition.chosen);
            EXPECT_EQ(chosen, row.checked) << "the record holds what was checked";
        }
        const std::vector<ShownBox> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), row.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text, Widen(row.boxes[i]));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The real open dialog lists its file types, every format first, and shows the files of those
// types in a folder, and no others.
TEST_F(KeyboardTest, TheOpenDialogOffersEveryFormatFirst) {
    RemoveSeams();
    const std::wstring folder = JoinPath(m_folder, L"types");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* name : {L"one.imd", L"two.ins", L"three.midnam", L"four.txt", L"five.xml"})
        WriteBytes(JoinPath(folder, name), "x");
    LiveWizard wizard;
    wizard.Press(Alt('A'));
    HWND hOpen = wizard.WaitForBox();
    ASSERT_NE(hOpen, nullptr) << "the open dialog did not come";
    ASSERT_TRUE(wizard.WaitForFocus(NameField(hOpen)));

    HWND hTypes = ::GetDlgItem(hOpen, 0x470);  // cmb1, the file types
    ASSERT_NE(hTypes, nullptr);
    std::vector<std::wstring> types;
    const int count = static_cast<int>(::SendMessageW(hTypes, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(::SendMessageW(hTypes, CB_GETLBTEXTLEN, i, 0)) + 1,
                          L'\0');
        text.resize(static_cast<size_t>(
            ::SendMessageW(hTypes, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        types.push_back(text);
    }
    std::vector<std::wstring> expected;
    for (const auto& entry : kFilterEntries) expected.push_back(Widen(entry.first));
    EXPECT_EQ(types, expected);
    EXPECT_EQ(::SendMessageW(hTypes, CB_GETCURSEL, 0, 0), 0);

    // The folder typed into the name field opens; its view shows the three, with or without
    // their extensions as the system shows names.
    wizard.Type(folder);
    wizard.Press(Enter());
    const std::vector<std::wstring> shown = {L"one", L"two", L"three"};
    std::vector<std::wstring> seen;
    const bool bShown = WaitUntilTrue([&] {
        HWND hView = ::FindWindowExW(hOpen, nullptr, L"SHELLDLL_DefView", nullptr);
        HWND hFiles = hView ? ::FindWindowExW(hView, nullptr, L"SysListView32", nullptr) : nullptr;
        if (hFiles == nullptr) return false;
        seen.clear();
        for (const auto& item : ListViewItems(hFiles))
            seen.push_back(item.first.substr(0, item.first.find(L'.')));
        std::sort(seen.begin(), seen.end());
        std::vector<std::wstring> sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        return seen == sorted;
    });
    EXPECT_TRUE(bShown) << Narrow([&] {
        std::wstring all;
        for (const std::wstring& name : seen) all += name + L" ";
        return all;
    }());
    wizard.Press(Escape());
    ASSERT_TRUE(wizard.WaitUntilClosed(hOpen));
    EXPECT_TRUE(ListedPaths(wizard.Main()).empty());
}

// A person with only a keyboard converts two files with the real dialogs: Alt+A and a path typed
// into the open dialog for each, Enter, a name typed, Enter, Enter on the export button, a path
// typed into the save dialog, Enter, and Enter to close the message. The file holds exactly what
// the command line writes for the same files and name.
TEST_F(KeyboardTest, AKeyboardAloneConvertsTwoFilesLikeTheCommandLine) {
    RemoveSeams();
    LiveWizard wizard;
    for (const std::wstring& path : {m_instruments, m_drums}) {
        wizard.Press(Alt('A'));
        HWND hOpen = wizard.WaitForBox();
        ASSERT_NE(hOpen, nullptr) << "the open dialog did not come";
        ASSERT_TRUE(wizard.WaitForFocus(NameField(hOpen)));
        wizard.Type(path);
        wizard.Press(Enter());
        ASSERT_TRUE(wizard.WaitUntilClosed(hOpen)) << "the open dialog did not take the path";
    }
    EXPECT_EQ(ListedPaths(wizard.Main()), (std::vector<std::wstring>{m_instruments, m_drums}));
    ExpectUsableFocus(wizard, 1);

    wizard.Press(Enter());
    ASSERT_EQ(Look(wizard).nStep, 2);
    wizard.Activate();
    EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_EDIT_NAME);
    const std::wstring name = Widen("鍵盤 モジュール");
    wizard.Type(name);
    wizard.Press(Enter());
    ASSERT_EQ(Look(wizard).nStep, 3);
    wizard.Activate();
    EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_BUTTON_EXPORT);

    wizard.Press(Enter());
    HWND hSave = wizard.WaitForBox();
    ASSERT_NE(hSave, nullptr) << "the save dialog did not come";
    ASSERT_TRUE(wizard.WaitForFocus(NameField(hSave)));
    const std::wstring output = JoinPath(m_folder, Widen("出力.xml"));
    wizard.Press({VK_END});
    wizard.Press({VK_HOME, true});  // the proposed name, selected to be typed over
    wizard.Type(output);
    wizard.Press(Enter());
    ASSERT_TRUE(wizard.WaitUntilClosed(hSave)) << "the save dialog did not take the path";

    HWND hMessage = wizard.WaitForBox();
    ASSERT_NE(hMessage, nullptr) << "no message after the export";
    EXPECT_EQ(WindowText(hMessage), ExecutableTitle());
    EXPECT_EQ(WindowText(::GetDlgItem(hMessage, 0xFFFF)), Widen(msg::kWritten));
    wizard.Press(Enter());
    ASSERT_TRUE(wizard.WaitUntilClosed(hMessage));
    ASSERT_EQ(Look(wizard).nStep, 3);
    wizard.Activate();
    EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_BUTTON_EXPORT);

    const std::wstring cliOutput = JoinPath(m_folder, L"cli.xml");
    ASSERT_EQ(RunProgram(CommandLineProgram(),
                         {L"--name", name, L"-o", cliOutput, m_instruments, m_drums}),
              0u);
    const std::string written = ReadBytes(output);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadBytes(cliOutput));
}

// The real save dialog takes what it proposes for a name too long for a path, for a name with
// quotes and for names of dots (which the dialog would take for the folder above when proposed as
// "..xml"): Enter writes the file that the dialog showed, in the folder it showed. The dialog
// remembers a deep folder from an earlier run; it opens where the wizard fitted the name for,
// the current folder, which holds a module file.
TEST_F(KeyboardTest, TheSaveDialogTakesItsProposal) {
    RemoveSeams();
    const std::wstring deep = JoinPath(m_folder, std::wstring(200, L'd'));
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    const RememberedFolder remembered(deep);
    WriteBytes(JoinPath(m_folder, L"earlier.xml"), "x");
    wchar_t previous[MAX_PATH] = L"";
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(m_folder.c_str()));
    const std::vector<std::wstring> escapes = EscapedPaths(m_folder);
    for (const std::wstring& name : {std::wstring(300, L'n'), std::wstring(L"say \"q\""),
                                     std::wstring(L"."), std::wstring(L"..")}) {
        SCOPED_TRACE(Narrow(name.substr(0, 20)));
        LiveWizard wizard;
        DropFiles(PageOf(wizard.Main(), 1), {m_instruments});
        wizard.Press(Enter());
        wizard.Type(name);
        wizard.Press(Enter());
        ASSERT_EQ(Look(wizard).nStep, 3);

        wizard.Press(Enter());
        HWND hSave = wizard.WaitForBox();
        ASSERT_NE(hSave, nullptr) << "the save dialog did not come";
        HWND hName = NameField(hSave);
        ASSERT_NE(hName, nullptr);
        ASSERT_TRUE(wizard.WaitForFocus(hName));
        const std::wstring proposed = WindowText(hName);
        wchar_t shown[MAX_PATH] = L"";
        ::SendMessageW(hSave, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(shown));
        const std::wstring folder = shown;
        EXPECT_EQ(folder, m_folder);
        EXPECT_LT(folder.size() + 1 + proposed.size(), size_t(MAX_PATH));
        EXPECT_EQ(proposed.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos);
        EXPECT_EQ(proposed.substr(proposed.size() - 4), L".xml");
        EXPECT_NE(proposed[0], L'.');
        wizard.Press(Enter());
        ASSERT_TRUE(wizard.WaitUntilClosed(hSave)) << "the save dialog did not take its proposal";

        HWND hMessage = wizard.WaitForBox();
        ASSERT_NE(hMessage, nullptr) << "no message after the export";
        EXPECT_EQ(WindowText(::GetDlgItem(hMessage, 0xFFFF)), Widen(msg::kWritten));
        wizard.Press(Enter());
        ASSERT_TRUE(wizard.WaitUntilClosed(hMessage));
        EXPECT_TRUE(FileExists(JoinPath(folder, proposed))) << "the file the dialog showed";
        for (const std::wstring& escaped : escapes)
            EXPECT_FALSE(FileExists(escaped)) << "written in the folder above";
        ::DeleteFileW(JoinPath(folder, proposed).c_str());
        EXPECT_TRUE(wizard.Answers());
    }
    ::SetCurrentDirectoryW(previous);
}
