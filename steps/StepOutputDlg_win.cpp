/*
 * Asks where to save the module and hands the chosen path to the main window, which does the
 * writing. The window, its record and the option page are reached through GetMainDlg.
 */
#include "steps/StepOutputDlg_win.h"

#include <string>

#include "app/MapweldDlg_win.h"
#include "platform/codepage.h"
#include "platform/filedlg_win.h"
#include "platform/wide_win.h"

void CStepOutputDlg::OnStepActivate(CWnd*) { GetMainDlg()->EnableNavButtons(true, false); }

void CStepOutputDlg::OnStepBack() {
    CMapweldDlg* pMain = GetMainDlg();
    pMain->ShowStep(&pMain->m_stepOption);
}

bool CStepOutputDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_EXPORT) {
        OnExport();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hControl);
}

void CStepOutputDlg::OnExport() {
    CMapweldDlg* pMain = GetMainDlg();
    // The module name exactly as stored, not adapted to the rules for file names.
    const std::string strFileName = pMain->m_pModule->m_strName + ".xml";
    // The stored name is taken as bytes in the ANSI code page, while the dialog wants wide
    // characters, so it is converted by way of UTF-8.
    const std::wstring strProposed =
        mapweld::Utf8ToWide(mapweld::AnsiToUtf8(strFileName, mapweld::AnsiCodePage()));
    CFileDialog dlg(false, L"xml", strProposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"Velmar用音源定義ファイル(*.xml)|*.xml||");
    if (dlg.DoModal() == IDOK) pMain->Export(dlg.GetPathName());
}
