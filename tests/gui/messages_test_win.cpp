// The real message box: caption and icon as the system shows them, closed from a hook.
#include "wizard_test_win.h"

#include "platform/msgbox_win.h"
#include "res/messages.h"

using namespace guitest;

class RealMessageBoxTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        SetMessageBoxHook(nullptr);
    }
};

TEST_F(RealMessageBoxTest, WarningsAndTheSuccessMessageShowTheirIconAndTheProgramsTitle) {
    // A warning: Next with an empty list.
    {
        DialogCloser closer;
        Click(MainHwnd(), IDOK);
        ASSERT_EQ(closer.seen.size(), 1u);
        EXPECT_EQ(closer.seen[0].caption, ExecutableTitle());
        EXPECT_EQ(closer.seen[0].texts, std::vector<std::wstring>{Widen(msg::kNoImdFiles)});
        EXPECT_EQ(closer.seen[0].hIcon, ::LoadIconW(nullptr, IDI_EXCLAMATION));
        EXPECT_EQ(closer.seen[0].hOwner, MainHwnd());
    }
    ExpectStep(1);

    // The success of an export.
    LoadToStep3({Fixture(L"inst.imd", kInstrumentsImd)});
    ScriptFileDialog(ChooseFile(JoinPath(m_folder, L"out.xml")));
    {
        DialogCloser closer;
        Click(Page(3), IDC_BUTTON_EXPORT);
        ASSERT_EQ(closer.seen.size(), 1u);
        EXPECT_EQ(closer.seen[0].caption, ExecutableTitle());
        EXPECT_EQ(closer.seen[0].texts, std::vector<std::wstring>{Widen(msg::kWritten)});
        EXPECT_EQ(closer.seen[0].hIcon, ::LoadIconW(nullptr, IDI_INFORMATION));
    }
    ExpectStep(3);
    EXPECT_TRUE(FileExists(JoinPath(m_folder, L"out.xml")));
}
