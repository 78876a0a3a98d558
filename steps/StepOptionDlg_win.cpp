#include "steps/StepOptionDlg_win.h"

#include <cwchar>
#include <string>
#include <vector>

#include "app/DetailsDlg_win.h"
#include "app/MapweldDlg_win.h"
#include "platform/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

void CStepOptionDlg::OnStepActivate(CWnd* pPrevious) {
    CMapweldDlg* pMain = GetMainDlg();
    pMain->EnableNavButtons(true, true);
    if (pPrevious == &pMain->m_stepImd && pMain->m_pModule) {
        SetDlgItemAnsiText(IDC_EDIT_NAME, pMain->m_pModule->m_strName);
        SetDlgItemAnsiText(IDC_EDIT_FOLDER, pMain->m_pModule->m_strFolder);
        // The details of this load, offered only when there is something to say.
        ::ShowWindow(GetDlgItem(IDC_BUTTON_DETAILS),
                     pMain->m_loadNotes.Details().empty() ? SW_HIDE : SW_SHOW);
    }
}

bool CStepOptionDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_DETAILS) {
        OnDetails();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hControl);
}

void CStepOptionDlg::OnDetails() {
    CDetailsDlg dlg(GetMainDlg()->m_loadNotes.Details());
    dlg.DoModal();
}

void CStepOptionDlg::OnStepBack() {
    CMapweldDlg* pMain = GetMainDlg();
    pMain->ShowStep(&pMain->m_stepImd);
}

void CStepOptionDlg::OnStepNext() {
    const std::wstring strName = GetDlgItemText(IDC_EDIT_NAME);
    if (strName.empty()) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kEnterModuleName));
        return;
    }
    const std::wstring strFolder = GetDlgItemText(IDC_EDIT_FOLDER);
    if (!AcceptLackingCharacters(CharactersNotInNames(strName + strFolder))) return;
    CMapweldDlg* pMain = GetMainDlg();
    pMain->m_pModule->m_strName = WideToName(strName);
    pMain->m_pModule->m_strFolder = WideToName(strFolder);
    pMain->ShowStep(&pMain->m_stepOutput);
}

bool CStepOptionDlg::AcceptLackingCharacters(const std::vector<std::wstring>& lacking) {
    if (lacking.empty()) return true;
    std::wstring text = mapweld::Utf8ToWide(msg::why::kNotInShiftJis) + L"\n";
    for (const std::wstring& character : lacking) {
        // The code point too: some characters cannot be told apart by their look.
        wchar_t code[16];
        const unsigned codePoint = character.size() == 2
                                       ? 0x10000u + ((unsigned(character[0]) - 0xD800u) << 10) +
                                             (unsigned(character[1]) - 0xDC00u)
                                       : unsigned(character[0]);
        swprintf(code, 16, L"U+%04X", codePoint);
        text += L"  \u300C" + character + L"\u300D (" + code + L")\n";
    }
    text += L"\n" + mapweld::Utf8ToWide(msg::why::kNotInShiftJisAsk);
    // No stays: Enter keeps what the user typed.
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}
