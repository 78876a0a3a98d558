#include "steps/step_imd_dlg_win.h"

#include <vector>

#include "steps/details_dlg_win.h"
#include "wingui/filedlg_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

BOOL CStepImdDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listFiles.Bind(GetDlgItem(IDC_LIST_FILES));
    return TRUE;
}

bool CStepImdDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_DROPFILES) {
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        result = 0;
        return true;
    }
    return CDialog::OnMessage(message, wParam, lParam, result);
}

bool CStepImdDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_ADD) {
        OnAdd();
        return true;
    }
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_CLEAR) {
        OnClear();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hControl);
}

void CStepImdDlg::AddPath(const std::wstring& strPath) {
    if (m_listFiles.FindStringExact(-1, strPath) == LB_ERR) m_listFiles.AddString(strPath);
}

void CStepImdDlg::AddPaths(const std::vector<std::wstring>& paths) {
    HWND hList = m_listFiles.GetSafeHwnd();
    ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& path : paths) AddPath(path);
    ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    m_listFiles.FitHorizontalExtent();
    // Drawn again whole: items added while a dialog closed over the list were left unpainted.
    ::RedrawWindow(hList, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

void CStepImdDlg::OnAdd() {
    // The first entry, which the dialog opens with, shows every format the conversion reads.
    CFileDialog dlg(true, L"imd", nullptr,
                    OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"定義ファイル(*.imd;*.ins;*.midnam)|*.imd;*.ins;*.midnam|"
                    L"imdファイル(*.imd)|*.imd|insファイル(*.ins)|*.ins|"
                    L"MIDNAMファイル(*.midnam)|*.midnam||");
    if (dlg.DoModal() != IDOK) {
        // Cancel is silent; a selection too long even for our large buffer says so.
        if (dlg.GetError() == FNERR_BUFFERTOOSMALL) {
            AfxMessageBox(mapweld::Utf8ToWide(msg::kSelectionTooLong));
        }
        return;
    }
    AddPaths(dlg.GetPathNames());
    // The focus goes from the Add button to the files, so that Enter now goes on to step 2 (on
    // the button, Enter would only open the dialog again).
    ::SendMessageW(GetParent(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_listFiles.GetSafeHwnd()),
                   TRUE);
}

void CStepImdDlg::OnDropFiles(HDROP hDropInfo) {
    const UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        // Asked without a buffer, the shell gives the whole length, however long the path.
        const UINT length = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
        std::wstring path(static_cast<size_t>(length) + 1, L'\0');
        const UINT copied = ::DragQueryFileW(hDropInfo, i, path.data(), length + 1);
        path.resize(copied);
        paths.push_back(path);
    }
    ::DragFinish(hDropInfo);
    AddPaths(paths);
}

void CStepImdDlg::OnClear() { m_listFiles.ResetContent(); }

void CStepImdDlg::OnStepActivate(CWnd*) { m_host.EnableNavButtons(false, true); }

void CStepImdDlg::OnStepNext() {
    const int count = m_listFiles.GetCount();
    if (count <= 0) {
        AfxMessageBox(mapweld::Utf8ToWide(msg::kNoImdFiles));
        return;
    }
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) paths.push_back(m_listFiles.GetText(i));

    if (m_host.LoadImdFiles(paths)) {
        m_host.ShowStep(EStep::Option);
    } else {
        // The fixed message, then each file and why it gave no module: a few of them, and the
        // whole list on request when there are more.
        const std::vector<std::wstring> failures = m_host.GetLoadFailures();
        const std::wstring text =
            mapweld::Utf8ToWide(msg::kLoadFailed) + L"\n\n" + BoxLines(failures, std::wstring());
        if (failures.size() <= kBoxLines) {
            AfxMessageBox(text.substr(0, text.size() - 1));
            return;
        }
        if (AfxMessageBox(text + L"\n" + mapweld::Utf8ToWide(msg::why::kShowAllFailures),
                          MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            CDetailsDlg dlg(failures);
            dlg.DoModal();
        }
    }
}
