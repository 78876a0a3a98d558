// Step 1: the file list, filled by the open dialog and by drops; Clear; Next and the load.
#include "wizard_test_win.h"

#include "res/messages.h"

using namespace guitest;

namespace {

// Drives the wizard's first page through its controls and checks the listed paths, the message
// boxes and the step reached. Where a dialog or a question is expected, its answer is scripted
// before the click that raises it, and the recorded requests and boxes are taken afterwards. The
// listed paths are what Next loads: a load that yields a named module moves to step 2, and one
// that does not shows a box and stays on step 1. The module record is null until the first load,
// so the tests can tell a load that was never tried from one that failed.
const UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

// The running number keeps the names distinct, so none is skipped as already listed. The length
// matters too: 300 names come to about 10,000 characters, which fits a buffer of 32768, while 3000
// come to more than 100,000.
std::vector<std::wstring> ManyNames(size_t count) {
    std::vector<std::wstring> names;
    for (size_t i = 0; i < count; ++i) {
        names.push_back(L"instrument-definition-file-" + std::to_wstring(i) + L".imd");
    }
    return names;
}

// Adds the backslash itself, so `folder` must not end in one. The row for a drive's root therefore
// spells out its paths.
std::vector<std::wstring> InFolder(const std::wstring& folder,
                                   const std::vector<std::wstring>& names) {
    std::vector<std::wstring> paths;
    for (const std::wstring& name : names) paths.push_back(folder + L"\\" + name);
    return paths;
}

}  // namespace

TEST_F(WizardTest, AddAsksForImdFilesAndSkipsListedOnesInAnyCase) {
    // Listed before the dialog runs, so that its B.IMD is the repeat. The earlier entry keeps its
    // place and its spelling, and a.imd and c.imd follow it.
    DropFiles(Page(1), {L"C:\\imd\\b.imd"});
    ScriptFileDialog(ChooseFiles(L"C:\\imd", {L"a.imd", L"B.IMD", L"c.imd"}));
    Click(Page(1), IDC_BUTTON_ADD);

    EXPECT_EQ(ListedPaths(Main()),
              (std::vector<std::wstring>{L"C:\\imd\\b.imd", L"C:\\imd\\a.imd", L"C:\\imd\\c.imd"}));
    const std::vector<FileDialogRequest> requests = TakeFileDialogRequests();
    ASSERT_EQ(requests.size(), 1u);
    const FileDialogRequest& request = requests[0];
    EXPECT_TRUE(request.bOpen);
    EXPECT_EQ(request.hOwner, MainHwnd());
    EXPECT_EQ(request.defExt, L"imd");
    EXPECT_EQ(request.initialFile, L"");
    EXPECT_EQ(request.flags, 0x206u | OFN_EXPLORER | OFN_ENABLESIZING);
    // The filter is a label and a pattern, each closed by a zero, with one more zero to end the
    // list. It is joined piece by piece because a wide string built from one literal would stop at
    // the first zero.
    const std::wstring filter = Widen("imdファイル(*.imd)") + L'\0' + L"*.imd" + L'\0' + L'\0';
    EXPECT_EQ(request.filter, filter);
    EXPECT_GE(request.maxFile, 32768u) << "room for hundreds of files";
}

// Each row: what the dialog answers, what the list then holds, the message if any.
TEST_F(WizardTest, AddTakesWhatTheDialogAnswers) {
    const std::vector<std::wstring> many = ManyNames(300);
    // A null `message` means that no box may appear. The rows do not depend on each other, since
    // the list is cleared before each one.
    const struct {
        const char* what;
        FileDialogAnswer answer;
        std::vector<std::wstring> listed;
        const char* message;
    } rows[] = {
        {"one file: its full path",
         ChooseFile(L"D:\\sounds\\one.imd"),
         {L"D:\\sounds\\one.imd"},
         nullptr},
        {"several in a drive's root: no doubled backslash",
         ChooseFiles(L"C:\\", {L"x.imd", L"y.imd"}),
         {L"C:\\x.imd", L"C:\\y.imd"},
         nullptr},
        {"several that repeat each other",
         ChooseFiles(L"C:\\a", {L"x.imd", L"X.imd"}),
         {L"C:\\a\\x.imd"},
         nullptr},
        {"hundreds of files fit", ChooseFiles(L"C:\\imd", many), InFolder(L"C:\\imd", many),
         nullptr},
        {"cancel", CancelDialog(), {}, nullptr},
        {"a failure of the dialog", CancelDialog(FNERR_INVALIDFILENAME), {}, nullptr},
        {"a selection too long even for the large buffer",
         ChooseFiles(L"C:\\imd", ManyNames(3000)),
         {},
         msg::kSelectionTooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, files left by the row before would stay in the list, and the rows that
        // expect an empty list would fail.
        Click(Page(1), IDC_BUTTON_CLEAR);
        ScriptFileDialog(row.answer);
        Click(Page(1), IDC_BUTTON_ADD);
        EXPECT_EQ(ListedPaths(Main()), row.listed);
        // Checked in each row, so a box cannot pass unnoticed into the next. Both the cancel and
        // FNERR_INVALIDFILENAME must stay silent here; only the oversized selection is reported.
        if (row.message) {
            ExpectBoxes({{row.message, kWarning}});
        } else {
            ExpectBoxes({});
        }
        ExpectStep(1);
    }
}

TEST_F(WizardTest, DropsAreAddedInTheShellsOrderSkippingListedOnes) {
    DropFiles(Page(1), {L"C:\\imd\\a.imd", L"C:\\imd\\B.imd"});
    // A folder and a file of another type are taken like any path; the loader decides later.
    DropFiles(Page(1), {L"C:\\IMD\\b.IMD", L"C:\\imd\\c.imd", L"C:\\imd", L"C:\\imd\\notes.txt",
                        L"c:\\imd\\A.imd"});
    // Three of the second drop's five paths are new. C:\IMD\b.IMD and c:\imd\A.imd repeat listed
    // files, because case is ignored in the drive and folder as well as in the file name. The
    // folder C:\imd is a path of its own and repeats nothing.
    EXPECT_EQ(ListedPaths(Main()),
              (std::vector<std::wstring>{L"C:\\imd\\a.imd", L"C:\\imd\\B.imd", L"C:\\imd\\c.imd",
                                         L"C:\\imd", L"C:\\imd\\notes.txt"}));
    ExpectStep(1);
}

TEST_F(WizardTest, DroppedPathsAreReadWhole) {
    // 3 + 150 + 1 + 150 + 9 = 313 characters, well over MAX_PATH (260), while each folder name
    // stays under the usual limit of 255. A reader with a fixed MAX_PATH buffer would cut it.
    const std::wstring longPath =
        L"C:\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e') + L"\\long.imd";
    ASSERT_GT(longPath.size(), 300u);
    // Hangul and a character outside the basic plane: no ANSI code page holds them.
    const std::wstring unicodePath = L"C:\\imd\\\uD55C\uAD6D-\U0001D11E.imd";
    DropFiles(Page(1), {longPath, unicodePath});
    // The shell may also deliver ANSI paths; they arrive converted.
    DropFiles(Page(1), {Widen("C:\\音源\\ドラム.imd")}, false);
    EXPECT_EQ(ListedPaths(Main()),
              (std::vector<std::wstring>{longPath, unicodePath, Widen("C:\\音源\\ドラム.imd")}));

    // The list scrolls sideways to the end of the longest path, where its file name is.
    HWND hList = ::GetDlgItem(Page(1), IDC_LIST_FILES);
    HDC hDC = ::GetDC(hList);
    // The text has to be measured in the list's own font. A fresh device context holds a default
    // font, whose widths would say nothing about what the list draws.
    HGDIOBJ hOld =
        ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(hList, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(hDC, longPath.c_str(), int(longPath.size()), &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hList, hDC);
    // At least the text's width, so a margin is allowed. A smaller extent would leave the end of
    // the path out of reach.
    EXPECT_GE(::SendMessageW(hList, LB_GETHORIZONTALEXTENT, 0, 0), size.cx);
    EXPECT_TRUE(::GetWindowLongPtrW(hList, GWL_STYLE) & WS_HSCROLL);
    Click(Page(1), IDC_BUTTON_CLEAR);
    // The extent has to be reset along with the items, or an empty list would still scroll
    // sideways.
    EXPECT_EQ(::SendMessageW(hList, LB_GETHORIZONTALEXTENT, 0, 0), 0);
}

TEST_F(WizardTest, ClearEmptiesTheList) {
    // Clear on a list that is already empty must do nothing and fail nothing.
    Click(Page(1), IDC_BUTTON_CLEAR);
    EXPECT_TRUE(ListedPaths(Main()).empty());
    DropFiles(Page(1), {L"C:\\a.imd", L"C:\\b.imd"});
    Click(Page(1), IDC_BUTTON_CLEAR);
    EXPECT_TRUE(ListedPaths(Main()).empty());
    ExpectStep(1);
}

TEST_F(WizardTest, NextWithAnEmptyListAsksForFilesAndDoesNotLoad) {
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{msg::kNoImdFiles, kWarning}});
    ExpectStep(1);
    EXPECT_EQ(Main().GetModule(), nullptr) << "a load would have made a record";
}

TEST_F(WizardTest, NextWithFilesThatNameNoModuleSaysSoAndStays) {
    // Neither file can name a module: the first holds drums but no name, and the second is never
    // created.
    const std::vector<std::wstring> paths = {Fixture(L"drums.imd", kDrumsOnlyImd),
                                             JoinPath(m_folder, L"missing.imd")};
    DropFiles(Page(1), paths);
    // The heading, an empty line, then one "path: reason" line per file in list order, with no
    // line break after the last.
    const std::string expected = std::string(msg::kLoadFailed) + "\n\n" + Narrow(paths[0]) + ": " +
                                 msg::why::kNoModuleName + "\n" + Narrow(paths[1]) + ": " +
                                 msg::why::kFileMissing;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second Next repeats the whole load
        SCOPED_TRACE(attempt);
        Click(MainHwnd(), IDOK);
        ExpectBoxes({{expected, kWarning}});
        ExpectStep(1);
        EXPECT_EQ(ListedPaths(Main()), paths);
        ASSERT_NE(Main().GetModule(), nullptr) << "the failed load's record stays";
        // One drum map after the second attempt as well: each load starts a new record. Adding to
        // the old one would give 2.
        EXPECT_EQ(Main().GetModule()->m_drumMaps.GetSize(), 1);
    }
}

// Each row: one listed file that gives no module, and what the message says of it.
TEST_F(WizardTest, AFailedLoadSaysWhyEachFileGaveNoModule) {
    // The content is a good instruments file, so the open handle is the one thing that can make it
    // fail.
    const std::wstring held = Fixture(L"held.imd", kInstrumentsImd);
    const struct {
        const char* what;
        std::wstring path;
        std::string why;
    } rows[] = {
        {"missing", JoinPath(m_folder, L"missing.imd"), msg::why::kFileMissing},
        {"a folder", m_folder, msg::why::kFileIsFolder},
        {"no [IMD] section", Fixture(L"notes.txt", "[Other]\r\nName=x\r\n"),
         msg::why::kNoImdSection},
        {"no module name", Fixture(L"drums.imd", kDrumsOnlyImd), msg::why::kNoModuleName},
        {"held open by another program", held, msg::why::kFileUnreadable},
        {"over the 64 MB the program reads", Fixture(L"large.imd", "[IMD]\r\nName=x\r\n"),
         std::string(msg::why::kFileTooLargeBefore) + "64" + msg::why::kFileTooLargeAfter},
        {"MIDNAM that is no well-formed XML",
         Fixture(L"broken.midnam", "<MIDINameDocument>\n<MasterDeviceNames>\n</Model>\n"),
         std::string(msg::why::kXmlUnreadable) + " (mismatched tag at line 3, column 3)"},
        {"MIDNAM of an expansion's lists alone",
         Fixture(L"card.midnam",
                 "<MIDINameDocument><ExtendingDeviceNames><PatchNameList Name=\"C\"><Patch "
                 "Name=\"S\" ProgramChange=\"0\"/></PatchNameList></ExtendingDeviceNames>"
                 "</MIDINameDocument>"),
         msg::why::kExpansionUnused},
    };
    {  // past the limit without writing 64 MB: the file is made larger, not filled
        // `rows[5]` is the row of large.imd; a row inserted above it would shift this index. The
        // handle shares nothing, so it must be closed before the load, or the file would be
        // reported as unreadable instead of too large.
        HANDLE hLarge = ::CreateFileW(rows[5].path.c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hLarge, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        // 64 << 20 is 67,108,864 bytes, and one more puts the file just past the limit.
        size.QuadPart = (LONGLONG(64) << 20) + 1;
        ASSERT_TRUE(::SetFilePointerEx(hLarge, size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(hLarge));
        ::CloseHandle(hLarge);
    }
    // A share mode of 0 makes any other open fail while this handle lives, even from the same
    // process. It stays open until the loop is done.
    HANDLE hHeld = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Click(Page(1), IDC_BUTTON_CLEAR);
        DropFiles(Page(1), {row.path});
        Click(MainHwnd(), IDOK);
        const std::vector<ShownBox> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::wstring line = row.path + L": " + Widen(row.why);
        const std::wstring heading = Widen(msg::kLoadFailed) + L"\n\n";
        // Compares only the beginning of the text, so the box may say more after the reason.
        EXPECT_EQ(boxes[0].text.substr(0, heading.size() + line.size()), heading + line);
        EXPECT_EQ(boxes[0].type, kWarning);
        EXPECT_EQ(boxes[0].caption, ExecutableTitle());
        ExpectStep(1);
    }
    ::CloseHandle(hHeld);
}

// Many files that give no module: the box names the first ten and counts the rest, and on request
// the details list shows every one of them.
TEST_F(WizardTest, AFailedLoadOfManyFilesNamesTenAndListsAllOnRequest) {
    std::vector<std::wstring> paths;
    // What the details list must hold, one line per file in list order. The box reuses the first
    // ten.
    std::vector<std::wstring> lines;
    for (int i = 0; i < 300; ++i) {
        paths.push_back(Fixture(L"notes-" + std::to_wstring(i) + L".imd", "[Other]\r\nName=x\r\n"));
        lines.push_back(paths.back() + L": " + Widen(msg::why::kNoImdSection));
    }
    DropFiles(Page(1), paths);
    std::wstring expected = Widen(msg::kLoadFailed) + L"\n\n";
    for (size_t i = 0; i < 10; ++i) expected += lines[i] + L"\n";
    // 300 files less the ten named leaves 290.
    expected += Widen("他 290 件\n\n") + Widen(msg::why::kShowAllFailures);
    const UINT kAsk = MB_YESNO | MB_ICONEXCLAMATION;

    // No: the box alone.
    ScriptBoxAnswer(IDNO);
    {
        // Present although no dialog is expected: if the details opened after a No, they would be
        // recorded in `seen` and fail the test.
        DialogCloser closer;
        Click(MainHwnd(), IDOK);
        EXPECT_TRUE(closer.seen.empty());
    }
    std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].type, kAsk);

    // Yes: the whole list.
    ScriptBoxAnswer(IDYES);
    // Declared outside the block because the closer, and its own record, end with it.
    std::vector<SeenDialog> seen;
    {
        DialogCloser closer;
        Click(MainHwnd(), IDOK);
        seen = closer.seen;
    }
    boxes = TakeBoxes();
    // The second Next loads again, so the same question comes back before the details open.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, expected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hOwner, MainHwnd());
    EXPECT_EQ(seen[0].items, lines);
    ExpectStep(1);
}

// Two files, instruments and drums, make one module; any file name works.
TEST_F(WizardTest, ASuccessfulLoadMovesToStepTwo) {
    // The name holds Hangul and a character outside the basic plane, so the path must reach the
    // loader as UTF-16; passing through an ANSI code page would lose it.
    const std::wstring instruments = Fixture(Widen("音源-\uD55C-\U0001D11E.imd"), kInstrumentsImd);
    const std::wstring drums = Fixture(L"drums.imd", kDrumsOnlyImd);
    DropFiles(Page(1), {instruments, drums});
    Click(MainHwnd(), IDOK);
    ExpectStep(2);
    ASSERT_NE(Main().GetModule(), nullptr);
    EXPECT_EQ(Main().GetModule()->m_strName, kInstrumentsName);
    // One map of each kind shows that the files were merged into one record. The drums file gives
    // no name of its own, so the name checked above comes from the instruments file.
    EXPECT_EQ(Main().GetModule()->m_instMaps.GetSize(), 1);
    EXPECT_EQ(Main().GetModule()->m_drumMaps.GetSize(), 1);
    // Back shows the list as it was.
    Click(MainHwnd(), IDC_BUTTON_BACK);
    ExpectStep(1);
    EXPECT_EQ(ListedPaths(Main()), (std::vector<std::wstring>{instruments, drums}));
}
