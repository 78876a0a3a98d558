/*
 * Prepares the system's open or save dialog, runs it and decodes the answer. The constructor fills
 * one OPENFILENAMEW whose pointers lead into strings and a buffer held by the object; DoModal
 * passes it to the system or to the installed hook, and the path getters split what was written
 * into that buffer. The getters don't look at DoModal's result, so what they return is the user's
 * choice only after IDOK.
 */
#include "wingui/filedlg_win.h"

#include <algorithm>

#include "wingui/wnd_win.h"

namespace {

FileDialogHook g_fileDialogHook = nullptr;

}  // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, const wchar_t* lpszDefExt,
                         const wchar_t* lpszFileName, DWORD dwFlags, const wchar_t* lpszFilter,
                         CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_buffer(kSelectionChars, L'\0') {
    if (lpszDefExt != nullptr) m_strDefExt = lpszDefExt;
    if (lpszFilter != nullptr) {
        // The system wants each part closed by a zero character, the list by one more.
        m_strFilter = lpszFilter;
        // The length stays the same: "Text|*.txt||" becomes "Text", "*.txt" and the empty string
        // that ends the list.
        std::replace(m_strFilter.begin(), m_strFilter.end(), L'|', L'\0');
    }
    if (lpszFileName != nullptr) {
        const std::wstring name(lpszFileName);
        // The buffer starts out all zeros, so a name cut to 259 characters is still terminated.
        std::copy_n(name.begin(), std::min<size_t>(name.size(), MAX_PATH - 1), m_buffer.begin());
    }

    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    // This pointer and the two below lead into the object's own members, so those must not be
    // reallocated while the structure is in use.
    m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    m_ofn.lpstrFile = m_buffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_buffer.size());
    m_ofn.lpstrDefExt = m_strDefExt.empty() ? nullptr : m_strDefExt.c_str();
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal() {
    if (m_ofn.hwndOwner == nullptr) m_ofn.hwndOwner = AfxGetMainHwnd();
    m_dwError = 0;
    bool bOK = false;
    if (g_fileDialogHook != nullptr) {
        bOK = g_fileDialogHook(m_ofn, m_bOpenFileDialog, m_dwError);
    } else {
        bOK = (m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn)) != 0;
        // Zero from the dialog means cancel or failure alike; only this call tells them apart.
        if (!bOK) m_dwError = ::CommDlgExtendedError();
    }
    if (!bOK) return IDCANCEL;
    m_dwError = 0;
    return IDOK;
}

std::wstring CFileDialog::GetPathName() const {
    const std::vector<std::wstring> paths = GetPathNames();
    return paths.empty() ? std::wstring() : paths.front();
}

std::vector<std::wstring> CFileDialog::GetPathNames() const {
    // The buffer holds zero-terminated strings closed by an empty one.
    std::vector<std::wstring> parts;
    const wchar_t* p = m_buffer.data();
    const wchar_t* end = p + m_buffer.size();
    while (p < end && *p != L'\0') {
        const wchar_t* stop = std::find(p, end, L'\0');
        parts.emplace_back(p, stop);
        p = stop + 1;
        // A single selection is one full path; only a multiple selection continues.
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) break;
    }
    // With multiple selection allowed but one file chosen, the system writes a single full path,
    // which needs no joining.
    if (parts.size() <= 1) return parts;

    const std::wstring& folder = parts.front();
    // The loop stores no empty part, so back() is valid here. "C:\" and "a.txt" give "C:\a.txt";
    // "C:\maps" needs the separator.
    const bool bEndsInSeparator = folder.back() == L'\\';
    std::vector<std::wstring> paths;
    for (size_t i = 1; i < parts.size(); ++i) {
        paths.push_back(bEndsInSeparator ? folder + parts[i] : folder + L'\\' + parts[i]);
    }
    return paths;
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    const FileDialogHook previous = g_fileDialogHook;
    g_fileDialogHook = hook;
    return previous;
}
