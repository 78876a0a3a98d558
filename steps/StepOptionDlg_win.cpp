/*
 * Lets the user edit the module's name and folder between the load and the export. Activation
 * copies the record into the edits, and Next checks the typed text, writes it back and moves to
 * the output page. The record belongs to the wizard behind m_host, so it is touched only after the
 * checks have passed.
 */
#include "steps/StepOptionDlg_win.h"

#include <cwchar>
#include <string>
#include <vector>

#include "model/ModuleDef.h"
#include "steps/DetailsDlg_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

void CStepOptionDlg::OnStepActivate(CWnd* pPrevious) {
    m_host.EnableNavButtons(true, true);
    const CModuleDef* pModule = m_host.GetModule();
    // Coming back from the output page skips this block, so the edits keep what was typed and the
    // Details button stays as it was.
    if (pPrevious == m_host.GetStep(EStep::Imd) && pModule) {
        SetDlgItemAnsiText(IDC_EDIT_NAME, pModule->m_strName);
        SetDlgItemAnsiText(IDC_EDIT_FOLDER, pModule->m_strFolder);
        // The details of this load, offered only when there is something to say.
        ::ShowWindow(GetDlgItem(IDC_BUTTON_DETAILS),
                     m_host.GetLoadDetails().empty() ? SW_HIDE : SW_SHOW);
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
    CDetailsDlg dlg(m_host.GetLoadDetails());
    dlg.DoModal();
}

void CStepOptionDlg::OnStepBack() { m_host.ShowStep(EStep::Imd); }

void CStepOptionDlg::OnStepNext() {
    const std::wstring strName = GetDlgItemText(IDC_EDIT_NAME);
    if (strName.empty()) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kEnterModuleName));
        return;
    }
    const std::wstring strFolder = GetDlgItemText(IDC_EDIT_FOLDER);
    // Name and folder are checked together, so the user is asked once for both. Answering No
    // returns before the record is changed.
    if (!AcceptLackingCharacters(CharactersNotInNames(strName + strFolder))) return;
    CModuleDef* pModule = m_host.GetModule();
    pModule->m_strName = WideToName(strName);
    pModule->m_strFolder = WideToName(strFolder);
    m_host.ShowStep(EStep::Output);
}

bool CStepOptionDlg::AcceptLackingCharacters(const std::vector<std::wstring>& lacking) {
    if (lacking.empty()) return true;
    std::wstring text = mapweld::Utf8ToWide(msg::why::kNotInShiftJis) + L"\n";
    for (const std::wstring& character : lacking) {
        // The code point too: some characters cannot be told apart by their look.
        wchar_t code[16];
        // Two units are a surrogate pair, each carrying ten bits above 0x10000: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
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
