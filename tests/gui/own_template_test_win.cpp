// The wizard beside a template.xml of its own: another encoding, or one that goes away after
// start-up. The program looks for its template beside the executable, so each case runs in a copy
// of this test program, in a folder of its own with that template, as one test of the suite
// BesideOwnTemplate; in the usual run that suite skips.
#include "wizard_test_win.h"

#include <cstdlib>

#include "res/messages.h"

using namespace guitest;

namespace {

constexpr char kOwnTemplateVariable[] = "MAPWELD_OWN_TEMPLATE";

const UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
const UINT kAsk = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;

// Clicks 詳細... on step 2 and closes what it opens: the lines it listed.
std::vector<std::wstring> DetailsOf(HWND hPage) {
    DialogCloser closer;
    Click(hPage, IDC_BUTTON_DETAILS);
    EXPECT_EQ(closer.seen.size(), 1u);
    return closer.seen.empty() ? std::vector<std::wstring>() : closer.seen[0].items;
}

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

size_t CountHolding(const std::vector<std::wstring>& lines, const std::wstring& part) {
    size_t count = 0;
    for (const std::wstring& line : lines) count += line.find(part) != std::wstring::npos ? 1 : 0;
    return count;
}

}  // namespace

TEST(OwnTemplate, TheWizardBesideEachTemplate) {
    const struct {
        const char* test;  // of BesideOwnTemplate
        std::string templateText;
    } rows[] = {
        {"NamesReadAsQuestionMarksAreToldBeforeTheSaveDialog", TemplateDeclaring("UTF-8")},
        {"NamesTheEncodingLacksAreToldBeforeTheSaveDialog", TemplateDeclaring("windows-1252")},
        {"ATemplateGoneSinceStartUpIsToldBeforeTheSaveDialog", TemplateDeclaring("Shift_JIS")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.test);
        RunBesideTemplate(row.templateText, std::string("BesideOwnTemplate.") + row.test,
                          {std::string(kOwnTemplateVariable) + "=1"});
    }
}

class BesideOwnTemplate : public WizardTest {
  protected:
    void SetUp() override {
        if (std::getenv(kOwnTemplateVariable) == nullptr)
            GTEST_SKIP() << "runs in a copy of this program beside a template of its own "
                            "(OwnTemplate.TheWizardBesideEachTemplate)";
        WizardTest::SetUp();
    }
    void TearDown() override {
        if (std::getenv(kOwnTemplateVariable) != nullptr) WizardTest::TearDown();
    }

    std::wstring TemplatePath() { return JoinPath(ExecutableFolder(), L"template.xml"); }
};

// A UTF-8 template: the names could be written whole, but the imd code page lost their Hangul and
// é on reading. The export says so before the save dialog, naming each line and character, and
// the details of step 2 hold the same lines.
TEST_F(BesideOwnTemplate, NamesReadAsQuestionMarksAreToldBeforeTheSaveDialog) {
    const std::wstring imd =
        Fixture(L"hangul.imd",
                "[IMD]\r\nName=\xED\x95\x9C\xEA\xB5\xAD Synth \xC3\xA9\r\n"
                "1=Map\r\n[Map]\r\nName=Tones\r\n1=N,0,0,0,Piano \xC3\xA9\r\n");
    LoadToStep3({imd});
    const std::vector<std::string> lines = {
        Narrow(imd) +
            ": 2 行目「Name=한국 Synth é」: コードページ 932 にない文字 「한」 (U+D55C)、"
            "「국」 (U+AD6D)、「é」 (U+00E9) は「?」として読み込まれました。",
        Narrow(imd) +
            ": 6 行目「1=N,0,0,0,Piano é」: コードページ 932 にない文字 「é」 (U+00E9) "
            "は「?」として読み込まれました。",
    };
    const std::string text = std::string(msg::why::kQuestionMarksInFile) + "\n\n" + lines[0] +
                             "\n" + lines[1] + "\n\n" + msg::why::kQuestionMarksAsk;

    // No: no save dialog, nothing written.
    ScriptBoxAnswer(IDNO);
    Click(Page(3), IDC_BUTTON_EXPORT);
    ExpectBoxes({{text, kAsk}});
    EXPECT_TRUE(TakeFileDialogRequests().empty());

    // Yes: the save dialog, and the module is written.
    const std::wstring output = JoinPath(m_folder, L"out.xml");
    ScriptBoxAnswer(IDYES);
    ScriptFileDialog(ChooseFile(output));
    Click(Page(3), IDC_BUTTON_EXPORT);
    ExpectBoxes({{text, kAsk}, {msg::kWritten, MB_OK | MB_ICONINFORMATION}});
    EXPECT_EQ(TakeFileDialogRequests().size(), 1u);
    EXPECT_NE(ReadBytes(output).find("Name=\"?? Synth ?\""), std::string::npos);

    // The details hold the same lines, after the file's own line.
    Click(MainHwnd(), IDC_BUTTON_BACK);
    EXPECT_EQ(DetailsOf(Page(2)),
              (std::vector<std::wstring>{imd + L": " + Widen(msg::why::kReadAsUtf8),
                                         Widen(lines[0]), Widen(lines[1])}));

    // The command line warns of the same two lines.
    testutil::SpawnOptions options;
    const testutil::Spawned cli =
        testutil::Spawn(Narrow(CommandLineProgram()),
                        {"-o", Narrow(JoinPath(m_folder, L"cli.xml")), Narrow(imd)}, options);
    ASSERT_EQ(cli.status, 0) << cli.err;
    size_t warned = 0;
    for (const std::string& line : Lines(cli.err)) warned += line.find("read as '?'") != line.npos;
    EXPECT_EQ(warned, 2u) << cli.err;
}

// A windows-1252 template and the Japanese examples: every Japanese name loses its characters in
// the file. The box names ten and counts the rest; the details hold them all, as many as the
// command line warns of.
TEST_F(BesideOwnTemplate, NamesTheEncodingLacksAreToldBeforeTheSaveDialog) {
    const wchar_t* source = _wgetenv(L"MAPWELD_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MAPWELD_SOURCE_DIR names the source folder";
    const std::vector<std::wstring> files = {
        std::wstring(source) + L"\\examples\\ja\\instruments.imd",
        std::wstring(source) + L"\\examples\\ja\\drums.imd"};
    LoadToStep3(files);
    ScriptBoxAnswer(IDNO);
    Click(Page(3), IDC_BUTTON_EXPORT);
    const std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, kAsk);
    EXPECT_TRUE(TakeFileDialogRequests().empty());

    Click(MainHwnd(), IDC_BUTTON_BACK);
    const std::vector<std::wstring> details = DetailsOf(Page(2));
    std::vector<std::wstring> names;  // the details' lines of names that lose characters
    for (const std::wstring& line : details) {
        if (line.find(Widen(msg::why::kUnconvertibleAfter)) != std::wstring::npos)
            names.push_back(line);
    }
    ASSERT_GT(names.size(), 10u);
    EXPECT_NE(names[0].find(Widen("windows-1252")), std::wstring::npos) << Narrow(names[0]);
    std::wstring expected = Widen(msg::why::kQuestionMarksInFile) + L"\n\n";
    for (size_t i = 0; i < 10; ++i) expected += names[i] + L"\n";
    expected += Widen("他 ") + std::to_wstring(names.size() - 10) + Widen(" 件 ") +
                Widen(msg::why::kAllInDetails) + L"\n\n" + Widen(msg::why::kQuestionMarksAsk);
    EXPECT_EQ(boxes[0].text, expected);

    // As many as the command line warns of: a line each for the first names, then a count.
    const testutil::Spawned cli = testutil::Spawn(
        Narrow(CommandLineProgram()),
        {"-o", Narrow(JoinPath(m_folder, L"cli.xml")), Narrow(files[0]), Narrow(files[1])});
    ASSERT_EQ(cli.status, 0) << cli.err;
    size_t warned = 0;
    for (const std::string& line : Lines(cli.err)) {
        const std::string more = "mapweld: warning: ";
        if (line.find(" more names hold characters") != line.npos)
            warned += std::strtoul(line.c_str() + more.size(), nullptr, 10);
        else if (line.find("written as '?'") != line.npos)
            ++warned;
    }
    EXPECT_EQ(warned, names.size()) << cli.err;
    EXPECT_EQ(CountHolding(details, Widen("windows-1252")), names.size());
}

// template.xml removed after start-up: the export says so, with the path and the reason, before the
// save dialog could open.
TEST_F(BesideOwnTemplate, ATemplateGoneSinceStartUpIsToldBeforeTheSaveDialog) {
    LoadToStep3({Fixture(L"inst.imd", kInstrumentsImd)});
    ASSERT_TRUE(::DeleteFileW(TemplatePath().c_str()));
    Click(Page(3), IDC_BUTTON_EXPORT);
    ExpectBoxes({{std::string(msg::kTemplateUnreadable) + "\n\n" + Narrow(TemplatePath()) + ": " +
                      msg::why::kTemplateMissing,
                  kWarning}});
    EXPECT_TRUE(TakeFileDialogRequests().empty()) << "no save dialog";
    ExpectStep(3);
}
