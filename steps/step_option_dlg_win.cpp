#include "steps/step_option_dlg_win.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/output_name.h"
#include "model/module_def.h"
#include "platform/codepage.h"
#include "steps/details_dlg_win.h"
#include "wingui/display_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

void CStepOptionDlg::OnStepActivate(CWnd* pPrevious) {
    m_host.EnableNavButtons(true, true);
    const CModuleDef* pModule = m_host.GetModule();
    // After a load the fields show the record, unless they were filled from a load of the very
    // same list of files: then what the user typed and checked since is kept.
    if (pPrevious == m_host.GetStep(EStep::Imd) && pModule) {
        const bool bSameFiles = m_bFilled && m_filledFrom == m_host.GetLoadedPaths();
        if (!bSameFiles) {
            SetDlgItemAnsiText(IDC_EDIT_NAME, pModule->m_strName);
            SetDlgItemAnsiText(IDC_EDIT_FOLDER, pModule->m_strFolder);
            m_filledFrom = m_host.GetLoadedPaths();
            m_bFilled = true;
        }
        // The same files may have been saved since with other definitions.
        if (!bSameFiles || m_shownDefinitions != DefinitionNames()) FillDefinitions();
    }
    ShowTypedNames();
    ShowDetailsButton();
}

void CStepOptionDlg::ShowTypedNames() {
    m_host.ShowTypedNames(GetDlgItemText(IDC_EDIT_NAME), GetDlgItemText(IDC_EDIT_FOLDER));
}

BOOL CStepOptionDlg::OnInitDialog() {
    ForgetFiles();
    const BOOL result = CDialog::OnInitDialog();
    m_listDefinitions.Bind(GetDlgItem(IDC_LIST_DEFINITIONS), display::WindowDpi(m_hWnd));
    return result;
}

void CStepOptionDlg::OnDpiChanged(UINT dpi, const RECT& suggested) {
    CDialog::OnDpiChanged(dpi, suggested);
    m_listDefinitions.SetScale(dpi);
}

std::vector<std::string> CStepOptionDlg::DefinitionNames() const {
    std::vector<std::string> names;
    for (const mapweld::DefinitionInfo& definition : m_host.GetDefinitions()) {
        if (std::find(names.begin(), names.end(), definition.name) == names.end())
            names.push_back(definition.name);
    }
    return names;
}

void CStepOptionDlg::FillDefinitions() {
    m_listDefinitions.ResetContent();
    m_shownDefinitions = DefinitionNames();
    // A name that several files define is chosen as one, so it is listed once, with what all of
    // its definitions hold.
    for (const std::string& name : m_shownDefinitions) {
        size_t patches = 0;
        size_t kits = 0;
        for (const mapweld::DefinitionInfo& definition : m_host.GetDefinitions()) {
            if (definition.name != name) continue;
            patches += definition.patches;
            kits += definition.kits;
        }
        m_listDefinitions.AddItem(
            mapweld::Utf8ToWide(name) + mapweld::Utf8ToWide(msg::why::kDefinitionPatches) +
                std::to_wstring(patches) + mapweld::Utf8ToWide(msg::why::kDefinitionKits) +
                std::to_wstring(kits) + mapweld::Utf8ToWide(msg::why::kDefinitionAfter),
            true);
    }
    // One definition or none leaves nothing to choose.
    const int nShow = m_shownDefinitions.size() > 1 ? SW_SHOW : SW_HIDE;
    ::ShowWindow(GetDlgItem(IDC_STATIC_DEFINITIONS), nShow);
    ::ShowWindow(m_listDefinitions.GetSafeHwnd(), nShow);
}

std::vector<std::string> CStepOptionDlg::CheckedDefinitions(bool& bNone) const {
    bNone = false;
    std::vector<std::string> checked;
    if (!::IsWindowVisible(m_listDefinitions.GetSafeHwnd())) return checked;
    for (size_t i = 0; i < m_shownDefinitions.size(); ++i) {
        if (m_listDefinitions.GetCheck(static_cast<int>(i)))
            checked.push_back(m_shownDefinitions[i]);
    }
    bNone = checked.empty();
    // Every one checked is what a load without a choice converts.
    if (checked.size() == m_shownDefinitions.size()) checked.clear();
    return checked;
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
    bool bNone = false;
    const std::vector<std::string> chosen = CheckedDefinitions(bNone);
    if (bNone) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kChooseDefinitions));
        // The keyboard goes to the list, where Space checks a definition.
        ::SendMessageW(GetParent(), WM_NEXTDLGCTL,
                       reinterpret_cast<WPARAM>(m_listDefinitions.GetSafeHwnd()), TRUE);
        return;
    }
    std::vector<std::wstring> failures;
    if (!m_host.ChooseDefinitions(chosen, failures)) {
        // As step 1 says it of a failed load: the chosen definitions give no module.
        const std::wstring text =
            mapweld::Utf8ToWide(msg::kLoadFailed) + L"\n\n" + BoxLines(failures, std::wstring());
        AfxMessageBox(text.substr(0, text.size() - 1));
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
