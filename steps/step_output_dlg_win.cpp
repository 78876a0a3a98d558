#include "steps/step_output_dlg_win.h"

#include <shlobj.h>

#include <algorithm>
#include <string>

#include "wingui/filedlg_win.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"

namespace {

// The folder the save dialog is told to open in: the current folder when it holds module files,
// as the dialog itself would pick, else the user's documents (empty: neither could be read).
std::wstring InitialFolder() {
    const DWORD nCurrent = ::GetCurrentDirectoryW(0, nullptr);
    if (nCurrent > 0) {
        std::wstring current(nCurrent, L'\0');
        current.resize(::GetCurrentDirectoryW(nCurrent, current.data()));
        WIN32_FIND_DATAW found;
        const std::wstring pattern =
            current + (current.empty() || current.back() == L'\\' ? L"" : L"\\") + L"*.xml";
        const HANDLE hFind = ::FindFirstFileW(pattern.c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE) {
            ::FindClose(hFind);
            return current;
        }
    }
    wchar_t documents[MAX_PATH] = L"";
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)))
        return documents;
    return std::wstring();
}

// The room a file name has in `nFolderLength` characters of folder: the folder, a backslash and
// the name within MAX_PATH with its closing zero, and the name within what one path component
// may hold.
size_t NameRoom(size_t nFolderLength) {
    const size_t nPathRoom =
        MAX_PATH - 1 > nFolderLength + 1 ? MAX_PATH - 1 - nFolderLength - 1 : 0;
    return std::min<size_t>(nPathRoom, 255);
}

}  // namespace

void CStepOutputDlg::OnStepActivate(CWnd*) { m_host.EnableNavButtons(true, false); }

void CStepOutputDlg::OnStepBack() { m_host.ShowStep(EStep::Option); }

bool CStepOutputDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_EXPORT) {
        OnExport();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hControl);
}

void CStepOutputDlg::OnExport() {
    // A proposal that does not fit a path in the folder the dialog shows, or that holds a quote
    // (which makes the dialog split it into several names), would end in a refusal or in another
    // file than the one the user confirmed. The dialog is told the folder the name was fitted
    // for: left to itself it opens where it was last used, which may be any folder.
    const std::wstring strFolder = InitialFolder();
    // What would stop the export, or make it write '?', is said before the user picks a file.
    std::wstring strProposed;
    if (!m_host.ReadyToExport(NameRoom(strFolder.size()), strProposed)) return;
    CFileDialog dlg(false, L"xml", strProposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"Velmar用音源定義ファイル(*.xml)|*.xml||");
    if (!strFolder.empty()) dlg.m_ofn.lpstrInitialDir = strFolder.c_str();
    if (dlg.DoModal() != IDOK) {
        // Cancel is silent; a dialog that failed says so, since nothing was written.
        if (dlg.GetError() != 0) AfxMessageBox(mapweld::Utf8ToWide(msg::kSaveDialogFailed));
        return;
    }
    m_host.Export(dlg.GetPathName());
}
