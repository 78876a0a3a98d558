#include "steps/StepOptionDlg_win.h"

#include <string>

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
    }
}

void CStepOptionDlg::OnStepBack() {
    CMapweldDlg* pMain = GetMainDlg();
    pMain->ShowStep(&pMain->m_stepImd);
}

void CStepOptionDlg::OnStepNext() {
    const std::string strName = GetDlgItemAnsiText(IDC_EDIT_NAME);
    if (strName.empty()) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kEnterModuleName));
        return;
    }
    CMapweldDlg* pMain = GetMainDlg();
    pMain->m_pModule->m_strName = strName;
    pMain->m_pModule->m_strFolder = GetDlgItemAnsiText(IDC_EDIT_FOLDER);
    pMain->ShowStep(&pMain->m_stepOutput);
}
