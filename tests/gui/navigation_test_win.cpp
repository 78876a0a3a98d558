// The frame, the step protocol and the navigation buttons.
#include "wizard_test_win.h"

using namespace guitest;

TEST_F(WizardTest, StartsOnStepOneWithItsCaptionAndIcon) {
    ExpectStep(1);
    EXPECT_EQ(WindowText(MainHwnd()), Widen("imdファイル→Velmar音源定義ファイルコンバータ"));
    // Icon 128 at the large size, the one handle the system shares for it.
    const HICON hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_NE(hIcon, nullptr);
    // The caption and the taskbar show icon 128 drawn for their own sizes (LayoutTest checks
    // them), not the large icon shrunk.
    EXPECT_NE(Main().SendMessage(WM_GETICON, ICON_BIG), 0);
    EXPECT_NE(Main().SendMessage(WM_GETICON, ICON_SMALL), 0);
    EXPECT_EQ(Main().SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(hIcon));
    EXPECT_EQ(Main().GetModule(), nullptr);
}

// One walk through every Back and Next; each row is a click and the page it must lead to.
TEST_F(WizardTest, BackAndNextMoveBetweenThePages) {
    const std::wstring imd = Fixture(L"inst.imd", kInstrumentsImd);
    DropFiles(Page(1), {imd});
    struct Row {
        int nButton;
        int nStep;
    };
    const Row rows[] = {
        {IDOK, 2},             // a successful load
        {IDOK, 3},             // the name is kept
        {IDC_BUTTON_BACK, 2},  //
        {IDC_BUTTON_BACK, 1},  //
        {IDOK, 2},             // loads again
        {IDOK, 3},             //
        {IDC_BUTTON_BACK, 2},  //
        {IDOK, 3},             // step 2's Next leads to step 3 again
    };
    for (const Row& row : rows) {
        Click(MainHwnd(), row.nButton);
        ExpectStep(row.nStep);
    }
    EXPECT_EQ(ListedPaths(Main()), std::vector<std::wstring>{imd});
}

TEST_F(WizardTest, StartOverFromEveryPageEmptiesTheListAndShowsStepOne) {
    const std::wstring imd = Fixture(L"inst.imd", kInstrumentsImd);
    for (int nStep = 1; nStep <= 3; ++nStep) {
        SCOPED_TRACE(nStep);
        Click(Page(1), IDC_BUTTON_CLEAR);
        DropFiles(Page(1), {imd});
        if (nStep >= 2) Click(MainHwnd(), IDOK);
        if (nStep >= 2) ::SetDlgItemTextW(Page(2), IDC_EDIT_FOLDER, L"kept");
        if (nStep == 3) Click(MainHwnd(), IDOK);
        ExpectStep(nStep);
        CModuleDef* pRecord = Main().GetModule();

        Click(MainHwnd(), IDC_BUTTON_RESTART);
        ExpectStep(1);
        EXPECT_TRUE(ListedPaths(Main()).empty());
        // The record stays until the next load; step 2 keeps its texts until it is refilled.
        EXPECT_EQ(Main().GetModule(), pRecord);
        if (nStep >= 2) {
            EXPECT_EQ(WindowText(::GetDlgItem(Page(2), IDC_EDIT_FOLDER)), L"kept");
        }
    }
}

// Commands that no click can give (the button is disabled) reach the page and do nothing.
TEST_F(WizardTest, NextOnStepThreeAndBackOnStepOneDoNothing) {
    Main().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_BACK, BN_CLICKED));
    ExpectStep(1);
    LoadToStep3({Fixture(L"inst.imd", kInstrumentsImd)});
    Main().SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    ExpectStep(3);
}

TEST_F(WizardTest, WithoutAVisiblePageOnlyStartOverActs) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    ::ShowWindow(Page(2), SW_HIDE);
    Click(MainHwnd(), IDOK);
    Click(MainHwnd(), IDC_BUTTON_BACK);
    EXPECT_TRUE(VisiblePages(Main()).empty());
    Click(MainHwnd(), IDC_BUTTON_RESTART);
    ExpectStep(1);
}

// Enter and Escape inside a page act on the wizard; the page itself never closes.
TEST_F(WizardTest, EnterInsideAPageActsAsNext) {
    const std::wstring imd = Fixture(L"inst.imd", kInstrumentsImd);
    DropFiles(Page(1), {imd});
    PressKey(::GetDlgItem(Page(1), IDC_LIST_FILES), VK_RETURN);
    ExpectStep(2);

    HWND hName = ::GetDlgItem(Page(2), IDC_EDIT_NAME);
    ::SetWindowTextW(hName, L"");
    PressKey(hName, VK_RETURN);
    ExpectBoxes({{"音源名を入力してください。", MB_OK | MB_ICONEXCLAMATION}});
    ExpectStep(2);

    ::SetWindowTextW(hName, L"Named");
    PressKey(hName, VK_RETURN);
    ExpectStep(3);
    // On step 3 Next is disabled; Enter presses the focused export button.
    ScriptFileDialog(CancelDialog());
    PressKey(::GetDlgItem(Page(3), IDC_BUTTON_EXPORT), VK_RETURN);
    EXPECT_EQ(TakeFileDialogRequests().size(), 1u);
    ExpectStep(3);
}

TEST_F(WizardTest, OkAndCancelSentToAPageGoToTheWizard) {
    DropFiles(Page(1), {Fixture(L"inst.imd", kInstrumentsImd)});
    ::SendMessageW(Page(1), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ExpectStep(2);
    ::SendMessageW(Page(2), WM_CLOSE, 0, 0);  // the page's close is its Cancel
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_FALSE(::IsWindowVisible(MainHwnd())) << "Cancel ends the wizard";
    EXPECT_TRUE(::GetWindowLongPtrW(Page(2), GWL_STYLE) & WS_VISIBLE) << "the page stays";
}

TEST_F(WizardTest, EscapeInsideAPageEndsTheWizard) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    PressKey(::GetDlgItem(Page(2), IDC_EDIT_FOLDER), VK_ESCAPE);
    EXPECT_FALSE(::IsWindowVisible(MainHwnd()));
    EXPECT_TRUE(::GetWindowLongPtrW(Page(2), GWL_STYLE) & WS_VISIBLE) << "the page stays";
}

// A focused button inside a page is pressed by Enter, as a click would press it.
TEST_F(WizardTest, EnterOnAFocusedPageButtonPressesIt) {
    DropFiles(Page(1), {Fixture(L"inst.imd", kInstrumentsImd)});
    PressKey(::GetDlgItem(Page(1), IDC_BUTTON_CLEAR), VK_RETURN);
    EXPECT_TRUE(ListedPaths(Main()).empty());
    ExpectStep(1);
}

TEST_F(WizardTest, TheSystemMenuOffersTheAboutBox) {
    HMENU hMenu = ::GetSystemMenu(MainHwnd(), FALSE);
    ASSERT_NE(hMenu, nullptr);
    wchar_t text[64] = L"";
    ASSERT_GT(::GetMenuStringW(hMenu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, Widen("mapweld のﾊﾞｰｼﾞｮﾝ情報(&A)...").c_str());
}

// The low four bits of a system command are masked off.
TEST_F(WizardTest, SystemCommandsOpenTheAboutBox) {
    const struct {
        WPARAM command;
        bool bOpens;
    } rows[] = {{0x0010, true}, {0x0013, true}, {0x0020, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        DialogCloser closer;
        Main().SendMessage(WM_SYSCOMMAND, row.command, 0);
        ASSERT_EQ(closer.seen.size(), row.bOpens ? 1u : 0u);
        if (!row.bOpens) continue;
        const SeenDialog& about = closer.seen[0];
        EXPECT_EQ(about.caption, Widen("mapweldのﾊﾞｰｼﾞｮﾝ情報"));
        EXPECT_EQ(about.hOwner, MainHwnd());
        ASSERT_GE(about.texts.size(), 2u);
        EXPECT_EQ(about.texts[0], L"mapweld Version 1.0");
        EXPECT_NE(about.hIcon, nullptr);
    }
    ExpectStep(1);
}
