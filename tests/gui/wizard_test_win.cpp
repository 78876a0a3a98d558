/*
 * Runs the real wizard window under test. SetUp makes a temporary folder, installs the seams and
 * creates the main dialog; TearDown undoes this and fails the test if a message box or a scripted
 * dialog answer is left over. In between, the load helpers drop files on page 1 and press Next,
 * with ExpectStep confirming the page they reach. ExpectBoxes takes the recorded boxes, so what
 * TearDown still finds is what a test did not account for.
 */
#include "wizard_test_win.h"

#include "app/mapweld_app_win.h"

using namespace guitest;

void WizardTest::SetUp() {
    m_folder = MakeTempFolder();
    InstallSeams();
    CMapweldDlg& main = Main();
    // The dialog object is fetched, not built here, so a module still loaded in it is dropped
    // before the window is created.
    main.DiscardModule();
    theApp.m_pMainWnd = &main;
    ASSERT_TRUE(main.Create(CMapweldDlg::IDD));
}

void WizardTest::TearDown() {
    ::DestroyWindow(MainHwnd());
    RemoveSeams();
    EXPECT_TRUE(TakeBoxes().empty()) << "a message box that the test did not expect";
    EXPECT_EQ(PendingFileDialogAnswers(), 0u) << "a file dialog that did not open";
    // Unread requests are no failure; taking them keeps them out of the next test's count.
    TakeFileDialogRequests();
    RemoveFolder(m_folder);
}

HWND WizardTest::Page(int nStep) {
    switch (nStep) {
        case 1:
            return Main().GetStep(EStep::Imd)->GetSafeHwnd();
        case 2:
            return Main().GetStep(EStep::Option)->GetSafeHwnd();
        default:
            return Main().GetStep(EStep::Output)->GetSafeHwnd();
    }
}

std::wstring WizardTest::Fixture(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = JoinPath(m_folder, name);
    WriteBytes(path, bytes);
    return path;
}

void WizardTest::LoadToStep2(const std::vector<std::wstring>& paths) {
    DropFiles(Page(1), paths);
    Click(MainHwnd(), IDOK);
    ExpectStep(2);
}

void WizardTest::LoadToStep3(const std::vector<std::wstring>& paths) {
    LoadToStep2(paths);
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
}

void WizardTest::ExpectBoxes(const std::vector<std::pair<std::string, UINT>>& expected) {
    const std::vector<ShownBox> boxes = TakeBoxes();
    // Stops on a mismatch, since the loop indexes `expected` by the number of boxes shown.
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, Widen(expected[i].first)) << "box " << i;
        EXPECT_EQ(boxes[i].type, expected[i].second) << "box " << i;
        EXPECT_EQ(boxes[i].caption, ExecutableTitle()) << "box " << i;
        EXPECT_EQ(boxes[i].hOwner, MainHwnd()) << "box " << i;
    }
}

void WizardTest::ExpectStep(int nStep) {
    const std::vector<CDialog*> pages = VisiblePages(Main());
    ASSERT_EQ(pages.size(), 1u) << "visible pages";
    ASSERT_EQ(pages[0]->GetSafeHwnd(), Page(nStep)) << "expected step " << nStep;

    HWND hFrame = Main().GetDlgItem(IDC_STATIC_FRAME);
    EXPECT_FALSE(::IsWindowVisible(hFrame)) << "the frame is never seen";
    RECT frame{};
    ::GetWindowRect(hFrame, &frame);
    const RECT page = pages[0]->GetWindowRect();
    EXPECT_EQ(page.left, frame.left);
    EXPECT_EQ(page.top, frame.top);
    // With left and top at zero, MapDialogRect turns right and bottom into the width and height in
    // pixels.
    RECT size{0, 0, 297, 117};  // the page templates' size in dialog units
    ::MapDialogRect(MainHwnd(), &size);
    EXPECT_EQ(page.right - page.left, size.right);
    EXPECT_EQ(page.bottom - page.top, size.bottom);

    EXPECT_EQ(IsEnabled(Main(), IDC_BUTTON_BACK), nStep != 1) << "Back on step " << nStep;
    EXPECT_EQ(IsEnabled(Main(), IDOK), nStep != 3) << "Next on step " << nStep;
    EXPECT_TRUE(IsEnabled(Main(), IDC_BUTTON_RESTART));
    EXPECT_TRUE(IsEnabled(Main(), IDCANCEL));
}
