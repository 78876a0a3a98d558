// Step 2: name and folder, filled from the record after a load and stored back by Next.
#include "wizard_test_win.h"

#include <cwchar>

#include "platform/codepage.h"
#include "platform/wide_win.h"
#include "res/messages.h"

using namespace guitest;

namespace {

// What a field shows, in Shift-JIS (a character Shift-JIS lacks as '?'), as the record holds names.
std::string Field(HWND hPage, int nID) {
    return mapweld::WideToCodePage(WindowText(::GetDlgItem(hPage, nID)),
                                   mapweld::kShiftJisCodePage);
}

std::string NameField(HWND hPage) { return Field(hPage, IDC_EDIT_NAME); }

std::string FolderField(HWND hPage) { return Field(hPage, IDC_EDIT_FOLDER); }

// Clicks 詳細... and closes what it opens: the dialogs seen.
std::vector<SeenDialog> OpenDetails(HWND hPage) {
    DialogCloser closer;
    Click(hPage, IDC_BUTTON_DETAILS);
    return closer.seen;
}

// Types as the user types: UTF-16 through the wide API.
void Type(HWND hPage, int nID, const std::wstring& text) {
    ::SetWindowTextW(::GetDlgItem(hPage, nID), text.c_str());
}

}  // namespace

TEST_F(WizardTest, EveryLoadFillsTheFieldsFromTheNewRecord) {
    Type(Page(2), IDC_EDIT_NAME, L"typed before");
    Type(Page(2), IDC_EDIT_FOLDER, L"typed before");
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    EXPECT_EQ(NameField(Page(2)), kInstrumentsName) << "the Shift-JIS bytes, exactly";
    EXPECT_EQ(FolderField(Page(2)), "");

    // Back to step 1, another file, Next: both fields are replaced again.
    Type(Page(2), IDC_EDIT_FOLDER, L"typed");
    Click(MainHwnd(), IDC_BUTTON_BACK);
    Click(Page(1), IDC_BUTTON_CLEAR);
    LoadToStep2({Fixture(L"second.imd", kSecondImd)});
    EXPECT_EQ(NameField(Page(2)), "Second");
    EXPECT_EQ(FolderField(Page(2)), "");
}

// Back to step 1 and Next again with the same files keeps what the user typed; another list of
// files, or Start over, fills the fields from the new record.
TEST_F(WizardTest, ALoadOfTheSameFilesKeepsTheTypedFields) {
    const std::wstring instruments = Fixture(L"inst.imd", kInstrumentsImd);
    const std::wstring drums = Fixture(L"drums.imd", kDrumsOnlyImd);
    const struct {
        const char* what;
        std::vector<std::wstring> files;  // listed for the next load
        bool bStartOver;
        std::string name;  // the fields after that load
        std::string folder;
    } rows[] = {
        {"the same list", {instruments}, false, "Typed", "Typed folder"},
        {"the same list again", {instruments}, false, "Typed", "Typed folder"},
        {"a file added", {instruments, drums}, false, kInstrumentsName, ""},
        {"the same two", {instruments, drums}, false, "Typed", "Typed folder"},
        {"the same two in another order", {drums, instruments}, false, kInstrumentsName, ""},
        {"Start over, then the same files", {drums, instruments}, true, kInstrumentsName, ""},
    };
    LoadToStep2({instruments});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Type(Page(2), IDC_EDIT_NAME, L"Typed");
        Type(Page(2), IDC_EDIT_FOLDER, L"Typed folder");
        if (row.bStartOver) {
            Click(MainHwnd(), IDC_BUTTON_RESTART);
        } else {
            Click(MainHwnd(), IDC_BUTTON_BACK);
        }
        if (ListedPaths(Main()) != row.files) {
            Click(Page(1), IDC_BUTTON_CLEAR);
            DropFiles(Page(1), row.files);
        }
        Click(MainHwnd(), IDOK);
        ExpectStep(2);
        EXPECT_EQ(NameField(Page(2)), row.name);
        EXPECT_EQ(FolderField(Page(2)), row.folder);
    }
    // What Next stores is what the fields hold.
    Type(Page(2), IDC_EDIT_NAME, L"Typed");
    Click(MainHwnd(), IDC_BUTTON_BACK);
    Click(MainHwnd(), IDOK);
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, "Typed");
}

TEST_F(WizardTest, BackFromStepThreeKeepsTheFieldsAsLeft) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    Type(Page(2), IDC_EDIT_NAME, L"Edited");
    Type(Page(2), IDC_EDIT_FOLDER, L"Folder");
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    Type(Page(2), IDC_EDIT_NAME, L"Changed while hidden");  // not stored: Back does not read it
    Click(MainHwnd(), IDC_BUTTON_BACK);
    ExpectStep(2);
    EXPECT_EQ(NameField(Page(2)), "Changed while hidden");
    EXPECT_EQ(FolderField(Page(2)), "Folder");
    EXPECT_EQ(Main().GetModule()->m_strName, "Edited");
    EXPECT_EQ(Main().GetModule()->m_strFolder, "Folder");
}

TEST_F(WizardTest, AnEmptyNameIsRefusedAndNothingIsStored) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    Type(Page(2), IDC_EDIT_NAME, L"");
    Type(Page(2), IDC_EDIT_FOLDER, L"not stored");
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{msg::kEnterModuleName, MB_OK | MB_ICONEXCLAMATION}});
    ExpectStep(2);
    EXPECT_EQ(Main().GetModule()->m_strName, kInstrumentsName);
    EXPECT_EQ(Main().GetModule()->m_strFolder, "");
}

// A name of nothing but blanks would list the module in Velmar without a name: Next refuses it
// as it refuses an empty one, saying why, whether it was typed or loaded.
TEST_F(WizardTest, ANameOfOnlyBlanksIsRefusedAndNothingIsStored) {
    // A quoted value keeps its blanks.
    LoadToStep2({Fixture(L"blank.imd",
                         "[IMD]\r\nName=\"   \"\r\n1=Tones\r\n[Tones]\r\nName=GM\r\n"
                         "1=N,0,0,0,Piano 1\r\n")});
    EXPECT_EQ(NameField(Page(2)), "   ") << "loaded as the file gives it";
    const std::string loaded = Main().GetModule()->m_strName;
    const wchar_t* typed[] = {nullptr, L" ", L"\u3000\u3000", L" \t ", L"\u00A0"};
    for (const wchar_t* name : typed) {
        SCOPED_TRACE(name ? mapweld::WideToUtf8(name) : "as loaded");
        if (name) Type(Page(2), IDC_EDIT_NAME, name);
        Type(Page(2), IDC_EDIT_FOLDER, L"not stored");
        Click(MainHwnd(), IDOK);
        ExpectBoxes({{msg::kBlankModuleName, MB_OK | MB_ICONEXCLAMATION}});
        ExpectStep(2);
        EXPECT_EQ(Main().GetModule()->m_strName, loaded);
        EXPECT_EQ(Main().GetModule()->m_strFolder, "");
    }
    // A name among the blanks goes on.
    Type(Page(2), IDC_EDIT_NAME, L" a ");
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, " a ");
}

// What the user types is stored exactly, in the ANSI code page: no trimming, no checks.
TEST_F(WizardTest, NextStoresNameAndFolderAsTyped) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    const struct {
        const wchar_t* name;
        const wchar_t* folder;
        const char* storedName;
        const char* storedFolder;
    } rows[] = {
        // blanks around a name are kept (a name of blanks only is refused: see below)
        {L"  spaced  ", L" x ", "  spaced  ", " x "},
        // Shift-JIS with a backslash as trail byte (ソ 83 5C, 表 95 5C), the ideographic space
        {L"ソフト音源 表", L"音源\u3000フォルダ",
         "\x83\x5C\x83\x74\x83\x67\x89\xB9\x8C\xB9 \x95\x5C",
         "\x89\xB9\x8C\xB9\x81\x40\x83\x74\x83\x48\x83\x8B\x83\x5F"},
        // escaping is the export's business
        {L"a&b<c>\"d'", L"x/y\\z", "a&b<c>\"d'", "x/y\\z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(&row - rows);
        Type(Page(2), IDC_EDIT_NAME, row.name);
        Type(Page(2), IDC_EDIT_FOLDER, row.folder);
        Click(MainHwnd(), IDOK);
        ExpectStep(3);
        EXPECT_EQ(Main().GetModule()->m_strName, row.storedName);
        EXPECT_EQ(Main().GetModule()->m_strFolder, row.storedFolder);
        Click(MainHwnd(), IDC_BUTTON_BACK);
    }
}

// 한 and 국 (Hangul) are not in Shift-JIS: Next names them, and the user chooses.
TEST_F(WizardTest, CharactersShiftJisLacksAreNamedAndTheUserChooses) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    Type(Page(2), IDC_EDIT_NAME, Widen("音源 한국한"));
    Type(Page(2), IDC_EDIT_FOLDER, Widen("フォルダ 국"));
    const UINT kAsk = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
    const std::string text = std::string(msg::why::kNotInShiftJis) +
                             "\n  「한」 (U+D55C)\n  「국」 (U+AD6D)\n\n" +
                             msg::why::kNotInShiftJisAsk;

    ScriptBoxAnswer(IDNO);
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{text, kAsk}});
    ExpectStep(2);
    EXPECT_EQ(Main().GetModule()->m_strName, kInstrumentsName) << "nothing stored";
    EXPECT_EQ(Main().GetModule()->m_strFolder, "");

    ScriptBoxAnswer(IDYES);
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{text, kAsk}});
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, "\x89\xB9\x8C\xB9 ???");  // 音源 in Shift-JIS
    EXPECT_EQ(Main().GetModule()->m_strFolder, "\x83\x74\x83\x48\x83\x8B\x83\x5F ?");  // フォルダ

    // What Shift-JIS holds passes without a question, ～ and － included.
    Click(MainHwnd(), IDC_BUTTON_BACK);
    Type(Page(2), IDC_EDIT_NAME, Widen("音源～－"));
    Type(Page(2), IDC_EDIT_FOLDER, L"");
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, "\x89\xB9\x8C\xB9\x81\x60\x81\x7C");
}

// Many characters Shift-JIS lacks: the box names ten and counts the rest, and the details list
// every one of them.
TEST_F(WizardTest, ManyCharactersShiftJisLacksAreCountedAndAllInTheDetails) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(2), IDC_BUTTON_DETAILS)));
    std::wstring hangul;
    for (wchar_t c = 0xAC00; c < 0xAC00 + 60; ++c) hangul += c;
    Type(Page(2), IDC_EDIT_NAME, hangul);
    ScriptBoxAnswer(IDNO);
    Click(MainHwnd(), IDOK);
    std::wstring expected = Widen(msg::why::kNotInShiftJis) + L"\n";
    std::vector<std::wstring> details;
    for (size_t i = 0; i < hangul.size(); ++i) {
        wchar_t code[16];
        swprintf(code, 16, L"U+%04X", static_cast<unsigned>(hangul[i]));
        const std::wstring shown = L"\u300C" + hangul.substr(i, 1) + L"\u300D (" + code + L")";
        if (i < 10) expected += L"  " + shown + L"\n";
        details.push_back(shown + Widen(msg::why::kNotInShiftJisDetail));
    }
    expected += Widen("他 50 件 ") + Widen(msg::why::kAllInDetails) + L"\n\n" +
                Widen(msg::why::kNotInShiftJisAsk);
    const std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    ExpectStep(2);

    const std::vector<SeenDialog> seen = OpenDetails(Page(2));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].items, details);

    // Characters Shift-JIS holds: nothing to say, and nothing left in the details.
    Type(Page(2), IDC_EDIT_NAME, L"Plain");
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    Click(MainHwnd(), IDC_BUTTON_BACK);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(2), IDC_BUTTON_DETAILS)));
}

// The details of a load: no button when there is nothing to say; on the fixture that has every
// reason, the same entries, in the same order, as the command line's --explain.
TEST_F(WizardTest, TheDetailsListTheEntriesExplainLists) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(2), IDC_BUTTON_DETAILS)));
    Click(MainHwnd(), IDC_BUTTON_BACK);
    Click(Page(1), IDC_BUTTON_CLEAR);

    const wchar_t* source = _wgetenv(L"MAPWELD_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MAPWELD_SOURCE_DIR names the source folder";
    const std::wstring fixture =
        std::wstring(source) + L"\\tests\\fixtures\\explain\\every-reason.imd";
    LoadToStep2({fixture});
    const std::vector<SeenDialog> seen = OpenDetails(Page(2));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, Widen("読み込みの詳細"));
    EXPECT_EQ(seen[0].hOwner, MainHwnd());

    const std::wstring explained = JoinPath(m_folder, L"explain.txt");
    ASSERT_EQ(
        RunProgramToFile(CommandLineProgram(),
                         {L"--explain", L"-o", JoinPath(m_folder, L"x.xml"), fixture}, explained),
        0u);
    // "FILE: [SECTION] KEY=VALUE: REASON" on both sides; the summary line closes --explain.
    std::vector<std::wstring> expected;
    const std::wstring output = Widen(ReadBytes(explained));
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring::npos) end = output.size();
        std::wstring line = output.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        start = end + 1;
        if (line.rfind(fixture + L": ", 0) == 0)
            expected.push_back(line.substr(fixture.size() + 2));
    }
    std::vector<std::wstring> listed;
    for (const std::wstring& item : seen[0].items) {
        ASSERT_EQ(item.rfind(fixture + L": ", 0), 0u) << Narrow(item);
        listed.push_back(item.substr(fixture.size() + 2));
    }
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        // The entry is the same; its reason is told in Japanese.
        EXPECT_EQ(listed[i].substr(0, listed[i].find(L": ")),
                  expected[i].substr(0, expected[i].find(L": ")));
    }
    ExpectStep(2);
}

// Names that Velmar's XML cannot carry are told in the details too: a control character, and a
// name that ends in the first byte of a double-byte character. A file without a module name
// beside one with it, and a bank select MIDI cannot send, are worth knowing as well.
TEST_F(WizardTest, TheDetailsTellNamesAndFilesWorthKnowing) {
    const std::wstring named = Fixture(L"named.imd",
                                       "[IMD]\r\nName=Mod\r\n1=Map\r\n[Map]\r\nName=Tones\r\n"
                                       "1=N,200,0,0,Tab\there\r\n2=N,0,0,1,Half\x83\r\n");
    const std::wstring drums = Fixture(L"drums.imd", kDrumsOnlyImd);
    LoadToStep2({named, drums});
    const std::vector<SeenDialog> seen = OpenDetails(Page(2));
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<std::wstring> expected = {
        drums + L": " + Widen(msg::why::kNoModuleName),
        Widen("バンク名 「Tab\\x09here」 に制御文字が入っています。Velmar の XML "
              "には入れられません。"),
        Widen("バンク名 「Half"),
    };
    ASSERT_EQ(seen[0].items.size(), 4u);
    EXPECT_EQ(seen[0].items[0], expected[0]);
    EXPECT_EQ(seen[0].items[1], expected[1]);
    EXPECT_EQ(seen[0].items[2].rfind(expected[2], 0), 0u) << Narrow(seen[0].items[2]);
    EXPECT_NE(seen[0].items[3].find(L"MSB 200"), std::wstring::npos) << Narrow(seen[0].items[3]);
}

// A file without a byte-order mark that is UTF-8 throughout is read as UTF-8: its names arrive
// right, and the details say so of that file and of no other, as --explain does.
TEST_F(WizardTest, TheDetailsTellWhichFilesWereReadAsUtf8) {
    const std::wstring utf8 = Fixture(L"utf8.imd",
                                      "[IMD]\r\nName=\xE9\x9F\xB3\xE6\xBA\x90 UTF-8\r\n1=Map\r\n"
                                      "[Map]\r\nName=Tones\r\n1=N,0,0,0,Piano\r\n");
    const std::wstring sjis = Fixture(L"inst.imd", kInstrumentsImd);
    LoadToStep2({utf8, sjis});
    EXPECT_EQ(NameField(Page(2)), "\x89\xB9\x8C\xB9 UTF-8");  // 音源 in Shift-JIS
    const std::vector<SeenDialog> seen = OpenDetails(Page(2));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].items,
              std::vector<std::wstring>{utf8 + L": " + Widen(msg::why::kReadAsUtf8)});

    const std::wstring explained = JoinPath(m_folder, L"explain.txt");
    ASSERT_EQ(RunProgramToFile(CommandLineProgram(),
                               {L"--explain", L"-o", JoinPath(m_folder, L"x.xml"), utf8, sjis},
                               explained),
              0u);
    const std::string output = ReadBytes(explained);
    EXPECT_NE(output.find(Narrow(utf8) + ": read as UTF-8 ("), std::string::npos) << output;
    EXPECT_EQ(output.find(Narrow(sjis) + ": read as UTF-8"), std::string::npos) << output;
    ExpectStep(2);
}
