// The real message box: caption and icon as the system shows them, closed from a hook.
#include "wizard_test_win.h"

#include <new>
#include <stdexcept>

#include "app/mapweld_app_win.h"
#include "wingui/msgbox_win.h"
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

// Long lists leave the real box well inside the screen, its buttons within reach: the files of a
// failed load, and the characters Shift-JIS lacks. (Closed with OK, the boxes go no further.)
TEST_F(RealMessageBoxTest, LongListsKeepTheBoxOnTheScreen) {
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const LONG nMost = (work.bottom - work.top) * 2 / 3;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 300; ++i)
        paths.push_back(Fixture(L"notes-" + std::to_wstring(i) + L".imd", "[Other]\r\n"));
    DropFiles(Page(1), paths);
    {
        DialogCloser closer;
        Click(MainHwnd(), IDOK);
        ASSERT_EQ(closer.seen.size(), 1u);
        EXPECT_LE(closer.seen[0].rect.bottom - closer.seen[0].rect.top, nMost) << "300 files";
    }
    ExpectStep(1);

    Click(Page(1), IDC_BUTTON_CLEAR);
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    std::wstring hangul;
    for (wchar_t c = 0xAC00; c < 0xAC00 + 60; ++c) hangul += c;
    ::SetDlgItemTextW(Page(2), IDC_EDIT_NAME, hangul.c_str());
    {
        DialogCloser closer;
        Click(MainHwnd(), IDOK);
        ASSERT_EQ(closer.seen.size(), 1u);
        EXPECT_LE(closer.seen[0].rect.bottom - closer.seen[0].rect.top, nMost) << "60 characters";
    }
    ExpectStep(2);
}

// template.xml is checked when the wizard opens: a copy of the program in a folder without one,
// or with an empty one, says so at once with the path, and still opens.
TEST(StartUp, AMissingOrEmptyTemplateIsReportedAtOnce) {
    const std::wstring folder = MakeTempFolder();
    const std::wstring copy = JoinPath(folder, L"renamed.exe");
    ASSERT_TRUE(::CopyFileW(ExecutablePath().c_str(), copy.c_str(), FALSE));
    const std::wstring templatePath = JoinPath(folder, L"template.xml");
    for (const bool bEmpty : {false, true}) {
        SCOPED_TRACE(bEmpty ? "empty" : "missing");
        if (bEmpty) WriteBytes(templatePath, "");
        const std::wstring report = JoinPath(folder, L"boxes.txt");
        ASSERT_EQ(RunProgram(copy, {L"--start", report}), 0u);
        EXPECT_EQ(ReadBytes(report),
                  std::string("renamed\t48\t") + msg::kTemplateUnreadable + "\n\n" +
                      Narrow(templatePath) + ": " +
                      (bEmpty ? msg::why::kTemplateEmpty : msg::why::kTemplateMissing) + "\n\n" +
                      msg::why::kTemplateAtStart + "\n")
            << "caption, type (warning icon), text";
    }
    // With its template beside it, the program opens without a word.
    WriteBytes(templatePath,
               ReadBytes(JoinPath(ExecutablePath().substr(0, ExecutablePath().find_last_of(L'\\')),
                                  L"template.xml")));
    const std::wstring report = JoinPath(folder, L"boxes.txt");
    ASSERT_EQ(RunProgram(copy, {L"--start", report}), 0u);
    EXPECT_EQ(ReadBytes(report), "");
    RemoveFolder(folder);
}

// What the wizard says of an exception that escaped its work, before it ends with status 1
// (the end itself: ProgramExit.MemoryRunningOutIsToldAndEndsTheProgramWithStatusOne).
TEST_F(WizardTest, AnEscapedExceptionIsToldByKind) {
    const std::string internal = std::string(msg::kInternalError) + "\n\n";
    const struct {
        void (*raise)();
        std::string text;
    } rows[] = {
        {[] { throw std::bad_alloc(); }, msg::kOutOfMemory},
        {[] { throw std::runtime_error("a promise broken"); }, internal + "a promise broken"},
        {[] { throw 42; }, internal + msg::why::kUnknownException},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(&row - rows);
        try {
            row.raise();
        } catch (...) {
            AfxReportUncaughtException();
        }
        ExpectBoxes({{row.text, MB_OK | MB_ICONERROR}});
    }
}
