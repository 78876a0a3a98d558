#include "steps/step_option_dlg_win.h"

#include <cwchar>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/output_name.h"
#include "model/module_def.h"
#include "platform/codepage.h"
#include "steps/details_dlg_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

void CStepOptionDlg::OnStepActivate(CWnd* pPrevious) {
    m_host.EnableNavButtons(true, true);
    const CModuleDef* pModule = m_host.GetModule();
    // After a load the fields show the record, unless they were filled from a load of the very
    // same list of files: then what the user typed since is kept.
    if (pPrevious == m_host.GetStep(EStep::Imd) && pModule &&
        (!m_bFilled || m_filledFrom != m_host.GetLoadedPaths())) {
        SetDlgItemAnsiText(IDC_EDIT_NAME, pModule->m_strName);
        SetDlgItemAnsiText(IDC_EDIT_FOLDER, pModule->m_strFolder);
        m_filledFrom = m_host.GetLoadedPaths();
        m_bFilled = true;
    }
    ShowTypedNames();
    ShowDetailsButton();
}

void CStepOptionDlg::ShowTypedNames() {
    m_host.ShowTypedNames(GetDlgItemText(IDC_EDIT_NAME), GetDlgItemText(IDC_EDIT_FOLDER));
}

BOOL CStepOptionDlg::OnInitDialog() {
    ForgetFiles();
    return CDialog::OnInitDialog();
}

void CStepOptionDlg::ForgetFiles() {
    m_bFilled = false;
    m_filledFrom.clear();
}

void CStepOptionDlg::ShowDetailsButton() {
    // The details are offered only when there is something to say.
    ::ShowWindow(GetDlgItem(IDC_BUTTON_DETAILS),
                 m_host.GetLoadDetails().empty() ? SW_HIDE : SW_SHOW);
}

bool CStepOptionDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_DETAILS) {
        OnDetails();
        return true;
    }
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_VIEW) {
        m_host.ShowModuleTree();
        return true;
    }
    // The tree shows the name and folder as they are typed; a page that is not shown (the edits
    // filled before the page appears) tells nothing.
    if (nCode == EN_CHANGE && (nID == IDC_EDIT_NAME || nID == IDC_EDIT_FOLDER)) {
        if (GetStyle() & WS_VISIBLE) ShowTypedNames();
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
    // A name of only blanks would list the module in Velmar without a name.
    if (mapweld::IsBlankName(mapweld::WideToUtf8(strName), mapweld::kUtf8CodePage)) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kBlankModuleName));
        return;
    }
    // The names as the conversion takes them given: in Shift-JIS, what it lacks found.
    mapweld::ConversionOptions typed;
    typed.text.codePage = mapweld::kShiftJisCodePage;
    typed.name = mapweld::WideToUtf8(strName);
    typed.folder = mapweld::WideToUtf8(GetDlgItemText(IDC_EDIT_FOLDER));
    std::vector<mapweld::Finding> findings;
    const mapweld::GivenNames names = mapweld::TakeGivenNames(typed, findings);
    std::u32string lacking;  // of the name, then of the folder, each once
    for (const mapweld::Finding& found : findings) {
        if (found.kind != mapweld::FindingKind::NameNotHeld) continue;
        for (const char32_t c : found.characters) {
            if (lacking.find(c) == std::u32string::npos) lacking += c;
        }
    }
    if (!AcceptLackingCharacters(lacking)) return;
    CModuleDef* pModule = m_host.GetModule();
    pModule->m_strName = *names.name;
    pModule->m_strFolder = names.folder;
    m_host.ShowStep(EStep::Output);
}

bool CStepOptionDlg::AcceptLackingCharacters(const std::u32string& lacking) {
    std::vector<std::wstring> lines;
    std::vector<std::wstring> details;
    for (const char32_t character : lacking) {
        // The code point too: some characters cannot be told apart by their look.
        wchar_t code[16];
        swprintf(code, 16, L"U+%04X", static_cast<unsigned>(character));
        const std::wstring shown = L"\u300C" +
                                   mapweld::Utf8ToWide(mapweld::CharacterToUtf8(character)) +
                                   L"\u300D (" + code + L")";
        lines.push_back(L"  " + shown);
        details.push_back(shown + mapweld::Utf8ToWide(msg::why::kNotInShiftJisDetail));
    }
    // Every character is in the details, also those the box leaves out.
    m_host.SetCheckDetails(details);
    ShowDetailsButton();
    if (lacking.empty()) return true;
    const std::wstring text = mapweld::Utf8ToWide(msg::why::kNotInShiftJis) + L"\n" +
                              BoxLines(lines, mapweld::Utf8ToWide(msg::why::kAllInDetails)) +
                              L"\n" + mapweld::Utf8ToWide(msg::why::kNotInShiftJisAsk);
    // No stays: Enter keeps what the user typed.
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}
