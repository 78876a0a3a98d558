// Step 3: the proposed file name, the save dialog, the export and its messages.
#include "wizard_test_win.h"

#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "res/messages.h"
#include "tests/output_name_rows.h"

using namespace guitest;

namespace {

const UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
const UINT kInformation = MB_OK | MB_ICONINFORMATION;

// Makes `folder` the current folder for the life of the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::wstring& folder) {
        ::GetCurrentDirectoryW(MAX_PATH, m_previous);
        EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    wchar_t m_previous[MAX_PATH] = L"";
};

std::wstring Documents() {
    wchar_t documents[MAX_PATH] = L"";
    EXPECT_EQ(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
    return documents;
}

// The system's own words for an error, as the file layer reports it.
std::wstring SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' '))
        reason.pop_back();
    return reason;
}

// The longest name, ".xml" included, that fits a path in a folder of `nFolder` characters.
size_t LongestName(size_t nFolder) { return std::min<size_t>(MAX_PATH - 1 - nFolder - 1, 255); }

}  // namespace

class ExportTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        m_instruments = Fixture(L"inst.imd", kInstrumentsImd);
        m_drums = Fixture(L"drums.imd", kDrumsOnlyImd);
        LoadToStep2({m_instruments, m_drums});
    }

    // Step 2 with this name and folder, then Next.
    void Settings(const std::wstring& name, const std::wstring& folder) {
        ::SetDlgItemTextW(Page(2), IDC_EDIT_NAME, name.c_str());
        ::SetDlgItemTextW(Page(2), IDC_EDIT_FOLDER, folder.c_str());
        Click(MainHwnd(), IDOK);
        ExpectStep(3);
    }

    // The bytes the command line writes for the same files, name and folder.
    std::string CommandLineOutput(const std::wstring& name, const std::wstring& folder) {
        const std::wstring output = JoinPath(m_folder, L"cli.xml");
        EXPECT_EQ(RunProgram(CommandLineProgram(), {L"--name", name, L"--folder", folder, L"-o",
                                                    output, m_instruments, m_drums}),
                  0u);
        return ReadBytes(output);
    }

    // Presses the export button with the save dialog answering `answer`.
    void ExportTo(const FileDialogAnswer& answer) {
        ScriptFileDialog(answer);
        Click(Page(3), IDC_BUTTON_EXPORT);
        ExpectStep(3);
    }

    std::wstring m_instruments;
    std::wstring m_drums;
};

TEST_F(ExportTest, WritesExactlyWhatTheCommandLineWrites) {
    const std::wstring name = Widen("ソフト音源 表 & <co>");
    const std::wstring folder = Widen("音源フォルダ \"x\"");
    Settings(name, folder);
    const std::wstring output = JoinPath(m_folder, Widen("出力.xml"));
    ExportTo(ChooseFile(output));
    ExpectBoxes({{msg::kWritten, kInformation}});

    const std::string written = ReadBytes(output);
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n", 0), 0u);
    EXPECT_EQ(written, CommandLineOutput(name, folder));
}

TEST_F(ExportTest, ProposesTheModuleNameWithXml) {
    Settings(L"Plain", L"");
    // A current folder without module files: the dialog is told to open in the documents
    // folder, and there the folder, a backslash, the proposal and its closing zero fit in
    // MAX_PATH characters.
    const CurrentFolder current(m_folder);
    const size_t nLongest = LongestName(Documents().size());
    const struct {
        const char* what;
        std::wstring name;
        std::wstring proposed;
    } rows[] = {
        {"the stored name", L"Plain", L"Plain.xml"},
        {"characters no file name may hold", L"a/b:c*?\"<>|\\d", L"a_b_c_______d.xml"},
        {"a quote, which would split the name", L"say \"q\"", L"say _q_.xml"},
        {"control characters", L"tab\there", L"tab_here.xml"},
        {"a reserved device name", L"NUL", L"NUL_.xml"},
        {"the console's output, in lower case, with a dot", L"conout$.v2", L"conout$_.v2.xml"},
        {"COM0 is not a device", L"COM0", L"COM0.xml"},
        {"Shift-JIS", Widen("ソフト音源 表"), Widen("ソフト音源 表.xml")},
        {"a name too long for a path is cut, .xml kept", std::wstring(300, L'n'),
         std::wstring(nLongest - 4, L'n') + L".xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.name != L"Plain") {  // changed in step 2: the next export proposes it
            Click(MainHwnd(), IDC_BUTTON_BACK);
            Settings(row.name, L"");
        }
        ExportTo(CancelDialog());
        const std::vector<FileDialogRequest> requests = TakeFileDialogRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].initialFile, row.proposed);
        EXPECT_EQ(requests[0].initialDir, Documents());
        EXPECT_FALSE(requests[0].bOpen);
        EXPECT_EQ(requests[0].hOwner, MainHwnd());
        EXPECT_EQ(requests[0].defExt, L"xml");
        EXPECT_EQ(requests[0].flags,
                  DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING));
        const std::wstring filter =
            Widen("Velmar用音源定義ファイル(*.xml)") + L'\0' + L"*.xml" + L'\0' + L'\0';
        EXPECT_EQ(requests[0].filter, filter);
    }
    // Cancel writes nothing and shows nothing.
    ExpectBoxes({});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                            std::filesystem::directory_iterator()),
              2)
        << "only the two imd files";
}

// The save dialog is proposed the file name the command line writes to by default, for every
// name of the shared table (tests/output_name_rows.h), typed in step 2.
TEST_F(ExportTest, ProposesTheCommandLinesDefaultName) {
    Settings(L"Plain", L"");
    for (const testrows::TypedName& row : testrows::kTypedNames) {
        SCOPED_TRACE(row.what);
        Click(MainHwnd(), IDC_BUTTON_BACK);
        Settings(Widen(row.name), L"");
        ExportTo(CancelDialog());
        const std::vector<FileDialogRequest> requests = TakeFileDialogRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].initialFile, Widen(row.file));
    }
    ExpectBoxes({});
}

// The proposal, taken as the dialog shows it (its folder and name), is written there: no name
// climbs out of the folder or names a folder. The path the dialog returns is used whole, also
// when the user typed a name that starts with dots.
TEST_F(ExportTest, TheFileIsWrittenInTheShownFolder) {
    WriteBytes(JoinPath(m_folder, L"earlier.xml"), "x");  // the dialog opens in this folder
    const CurrentFolder current(m_folder);
    const std::vector<std::wstring> escapes = EscapedPaths(m_folder);
    Settings(L"Plain", L"");
    const struct {
        const char* what;
        std::wstring name;
        std::wstring typed;  // the name the user gives the dialog instead, if any
        std::wstring written;
    } rows[] = {
        {"a dot", L".", L"", L"_.xml"},
        {"two dots", L"..", L"", L"__.xml"},
        {"a name that climbs", L"../../x", L"", L"___.._x.xml"},
        {"a device name", L"NUL", L"", L"NUL_.xml"},
        {"a name typed in the dialog", L"Module", L"..xml", L"..xml"},
        {"a name with dots typed in the dialog", L"Module", L"...xml", L"...xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Click(MainHwnd(), IDC_BUTTON_BACK);
        Settings(row.name, L"");
        ExportTo(CancelDialog());
        const std::vector<FileDialogRequest> requests = TakeFileDialogRequests();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].initialDir, m_folder);
        const std::wstring name = row.typed.empty() ? requests[0].initialFile : row.typed;
        ExportTo(ChooseFile(JoinPath(requests[0].initialDir, name)));
        EXPECT_EQ(TakeFileDialogRequests().size(), 1u);
        ExpectBoxes({{msg::kWritten, kInformation}});
        EXPECT_EQ(ReadBytes(JoinPath(m_folder, row.written)), CommandLineOutput(row.name, L""));
        for (const std::wstring& escaped : escapes)
            EXPECT_FALSE(FileExists(escaped)) << "written in the folder above";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                            std::filesystem::directory_iterator()),
              3 + std::size(rows) + 1)
        << "the imd files, earlier.xml, each module, cli.xml";
}

// The save dialog is told the folder the proposal was fitted for, whatever folder it remembers:
// the current folder when it holds module files, as the dialog itself would pick, else the
// documents.
TEST_F(ExportTest, TheDialogIsToldTheFolderTheProposalFits) {
    Settings(std::wstring(300, L'n'), L"");
    const std::wstring deep = JoinPath(m_folder, std::wstring(200, L'd'));
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring current;
        const wchar_t* moduleFile;  // put in the current folder first, if any
        std::wstring told;
    } rows[] = {
        {"no module files here: the documents", m_folder, nullptr, Documents()},
        {"a module file here: this folder", m_folder, L"earlier.xml", m_folder},
        {"a deep folder leaves a short name", deep, L"earlier.xml", deep},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.moduleFile) WriteBytes(JoinPath(row.current, row.moduleFile), "x");
        const CurrentFolder current(row.current);
        ExportTo(CancelDialog());
        const std::vector<FileDialogRequest> requests = TakeFileDialogRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].initialDir, row.told);
        EXPECT_EQ(requests[0].initialFile,
                  std::wstring(LongestName(row.told.size()) - 4, L'n') + L".xml");
    }
    ExpectBoxes({});
}

// A save dialog that ends with an error instead of a file says so; a cancel is silent. Nothing
// is written either way.
TEST_F(ExportTest, ASaveDialogThatFailsIsReported) {
    Settings(L"Module", L"");
    const struct {
        const char* what;
        DWORD dwError;
        const char* message;
    } rows[] = {
        {"cancel", 0, nullptr},
        {"a name the dialog could not take", FNERR_INVALIDFILENAME, msg::kSaveDialogFailed},
        {"a path too long for the buffer", FNERR_BUFFERTOOSMALL, msg::kSaveDialogFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ExportTo(CancelDialog(row.dwError));
        if (row.message) {
            ExpectBoxes({{row.message, kWarning}});
        } else {
            ExpectBoxes({});
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                            std::filesystem::directory_iterator()),
              2)
        << "only the two imd files";
}

TEST_F(ExportTest, ExportingAgainReplacesTheFileEntirely) {
    const std::wstring output = JoinPath(m_folder, L"module.xml");
    Settings(L"A rather long module name that makes a longer file", L"A long folder");
    ExportTo(ChooseFile(output));
    Click(MainHwnd(), IDC_BUTTON_BACK);
    Settings(L"S", L"");
    ExportTo(ChooseFile(output));
    ExpectBoxes({{msg::kWritten, kInformation}, {msg::kWritten, kInformation}});
    EXPECT_EQ(ReadBytes(output), CommandLineOutput(L"S", L""));
}

// The fixed message, then the path and the system's own reason, as the command line gives them.
TEST_F(ExportTest, ADestinationThatCannotBeOpenedIsReportedAndLeftAlone) {
    Settings(L"Module", L"");
    const std::wstring held = JoinPath(m_folder, L"held.xml");
    WriteBytes(held, "old");
    HANDLE hHeld = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const struct {
        const char* what;
        std::wstring path;
        std::wstring reason;  // empty: any the system gives
    } rows[] = {
        {"a missing folder", JoinPath(m_folder, L"missing\\out.xml"), L""},
        {"a file another program holds open", held, SystemText(ERROR_SHARING_VIOLATION)},
        {"a folder", m_folder, L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ExportTo(ChooseFile(row.path));
        const std::vector<ShownBox> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::wstring heading = Widen(msg::kDestinationNotOpened) + L"\n\n" + row.path + L": ";
        EXPECT_EQ(boxes[0].text.substr(0, heading.size()), heading) << Narrow(boxes[0].text);
        if (row.reason.empty()) {
            EXPECT_GT(boxes[0].text.size(), heading.size()) << "the reason follows";
        } else {
            EXPECT_EQ(boxes[0].text, heading + row.reason);
        }
        EXPECT_EQ(boxes[0].type, kWarning);
        EXPECT_EQ(boxes[0].caption, ExecutableTitle());
    }
    ::CloseHandle(hHeld);
    EXPECT_EQ(ReadBytes(held), "old");
    EXPECT_FALSE(FileExists(JoinPath(m_folder, L"missing")));
}

// template.xml is looked for beside the executable: a copy of this program elsewhere, under
// another name, exports without one and with an empty one.
TEST_F(ExportTest, AMissingOrEmptyTemplateIsReportedAndNothingIsWritten) {
    const std::wstring copy = JoinPath(m_folder, L"renamed.exe");
    ASSERT_TRUE(::CopyFileW(ExecutablePath().c_str(), copy.c_str(), FALSE));
    for (const bool bEmpty : {false, true}) {
        SCOPED_TRACE(bEmpty ? "empty" : "missing");
        if (bEmpty) WriteBytes(JoinPath(m_folder, L"template.xml"), "");
        const std::wstring output = JoinPath(m_folder, L"out.xml");
        const std::wstring report = JoinPath(m_folder, L"boxes.txt");
        ASSERT_EQ(RunProgram(copy, {L"--export", m_instruments, output, report}), 0u);
        EXPECT_EQ(ReadBytes(report),
                  std::string("renamed\t48\t") + msg::kTemplateUnreadable + "\n\n" +
                      Narrow(JoinPath(m_folder, L"template.xml")) + ": " +
                      (bEmpty ? msg::why::kTemplateEmpty : msg::why::kTemplateMissing) + "\n")
            << "caption, type (warning icon), text";
        EXPECT_FALSE(FileExists(output));
    }
}

// A write that fails part way (a full disk) is reported with the system's own reason. Under Wine
// the Unix device that is always full stands in for a full disk.
TEST_F(ExportTest, AFailedWriteIsReportedWithItsReason) {
    const std::wstring full = L"Z:\\dev\\full";
    HANDLE hFull = ::CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFull == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no device that is always full";
    ::CloseHandle(hFull);
    Settings(L"Module", L"");
    ExportTo(ChooseFile(full));
    const std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring heading = Widen(msg::kWriteFailed) + L"\n";
    EXPECT_EQ(boxes[0].text.substr(0, heading.size()), heading);
    EXPECT_GT(boxes[0].text.size(), heading.size()) << "the reason follows";
    EXPECT_EQ(boxes[0].type, kWarning);
    EXPECT_EQ(boxes[0].caption, ExecutableTitle());
}
