#include "steps/step_output_dlg_win.h"

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "model/module_def.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "wingui/filedlg_win.h"
#include "platform/wide_win.h"

namespace {

// A device name is ASCII: a stem with any other character names a file.
bool IsReservedDeviceName(std::wstring_view stem) {
    std::string narrow;
    for (const wchar_t c : stem) {
        if (c >= 0x80) return false;
        narrow += static_cast<char>(c);
    }
    return mapweld::IsReservedDeviceName(narrow);
}

// The longer of the folders the save dialog is likely to open in.
size_t LikelyFolderLength() {
    size_t length = 0;
    const DWORD nCurrent = ::GetCurrentDirectoryW(0, nullptr);
    if (nCurrent > 0) length = nCurrent - 1;
    wchar_t documents[MAX_PATH] = L"";
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)))
        length = std::max(length, wcslen(documents));
    return length;
}

}  // namespace

std::wstring ProposedFileName(const std::string& strModuleName, size_t nFolderLength) {
    std::wstring name = mapweld::CodePageToWide(strModuleName, mapweld::kShiftJisCodePage);
    for (wchar_t& c : name) {
        if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            c = L'_';
    }
    // Windows opens the device for a reserved name whatever follows its first dot.
    size_t stemEnd = std::min(name.find(L'.'), name.size());
    size_t stemLength = stemEnd;
    while (stemLength > 0 && name[stemLength - 1] == L' ') --stemLength;
    if (IsReservedDeviceName(std::wstring_view(name).substr(0, stemLength)))
        name.insert(stemEnd, L"_");

    // The folder, a backslash, the name and ".xml" within MAX_PATH with its closing zero, and
    // the name within what one path component may hold.
    const size_t kExtension = 4;
    size_t room = MAX_PATH - 1 > nFolderLength + 1 + kExtension
                      ? MAX_PATH - 1 - nFolderLength - 1 - kExtension
                      : 1;
    room = std::min<size_t>(room, 255 - kExtension);
    if (name.size() > room) {
        name.resize(room);
        if (IS_HIGH_SURROGATE(name.back())) name.pop_back();  // never half a character
    }
    return name + L".xml";
}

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
    // The dialog opens in the current folder when that holds module files, else in the user's
    // documents (or where it was last used). A proposal that does not fit a path in that folder,
    // or that holds a quote (which makes the dialog split it into several names), would end in a
    // crash or in another file than the one the user confirmed.
    const std::wstring strProposed =
        ProposedFileName(m_host.GetModule()->m_strName, LikelyFolderLength());
    CFileDialog dlg(false, L"xml", strProposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"Velmar用音源定義ファイル(*.xml)|*.xml||");
    if (dlg.DoModal() == IDOK) m_host.Export(dlg.GetPathName());
}
