// Step 2: name and folder, filled from the record after a load and stored back by Next.
#include "wizard_test_win.h"

#include "res/messages.h"

using namespace guitest;

namespace {

std::string NameField(HWND hPage) {
    return static_cast<CWnd*>(CWnd::FromHandlePermanent(hPage))->GetDlgItemAnsiText(IDC_EDIT_NAME);
}

std::string FolderField(HWND hPage) {
    return static_cast<CWnd*>(CWnd::FromHandlePermanent(hPage))
        ->GetDlgItemAnsiText(IDC_EDIT_FOLDER);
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
    EXPECT_EQ(Main().m_pModule->m_strName, "Edited");
    EXPECT_EQ(Main().m_pModule->m_strFolder, "Folder");
}

TEST_F(WizardTest, AnEmptyNameIsRefusedAndNothingIsStored) {
    LoadToStep2({Fixture(L"inst.imd", kInstrumentsImd)});
    Type(Page(2), IDC_EDIT_NAME, L"");
    Type(Page(2), IDC_EDIT_FOLDER, L"not stored");
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{msg::kEnterModuleName, MB_OK | MB_ICONEXCLAMATION}});
    ExpectStep(2);
    EXPECT_EQ(Main().m_pModule->m_strName, kInstrumentsName);
    EXPECT_EQ(Main().m_pModule->m_strFolder, "");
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
        // blanks are kept, a name of blanks only is a name
        {L"  spaced  ", L" x ", "  spaced  ", " x "},
        {L"   ", L"", "   ", ""},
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
        EXPECT_EQ(Main().m_pModule->m_strName, row.storedName);
        EXPECT_EQ(Main().m_pModule->m_strFolder, row.storedFolder);
        Click(MainHwnd(), IDC_BUTTON_BACK);
    }
}
