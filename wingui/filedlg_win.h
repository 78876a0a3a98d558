// The common open and save dialogs, with a seam for tests.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <cderr.h>

#include <string>
#include <vector>

class CWnd;

class CFileDialog {
  public:
    // Room for the selection, in characters: hundreds of full paths fit in a multiple selection.
    static constexpr size_t kSelectionChars = 64 * 1024;

    // `filter` is a list of "description|pattern|" pairs closed by one more '|'. The dialog is
    // resizable and has the Explorer style; the initial file name is cut to MAX_PATH - 1
    // characters. Without a parent, the application's main window owns the dialog.
    CFileDialog(bool bOpenFileDialog, const wchar_t* lpszDefExt = nullptr,
                const wchar_t* lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const wchar_t* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the user chose, IDCANCEL when the dialog ended otherwise (see GetError).
    INT_PTR DoModal();
    // Why the last DoModal did not end with OK: 0 for a cancel, else the dialog's error code
    // (FNERR_BUFFERTOOSMALL: the selection did not fit).
    DWORD GetError() const { return m_dwError; }

    // The full path chosen in a single selection.
    std::wstring GetPathName() const;
    // Every chosen file as a full path, in the dialog's order. A multiple selection comes as the
    // folder followed by the names; a folder that ends in a backslash (a drive's root) gets none
    // added.
    std::vector<std::wstring> GetPathNames() const;

    OPENFILENAMEW m_ofn{};

  private:
    bool m_bOpenFileDialog;
    std::wstring m_strDefExt;
    std::wstring m_strFilter;
    std::vector<wchar_t> m_buffer;
    DWORD m_dwError = 0;
};

// Stands in for the system's dialog: given the dialog's OPENFILENAMEW as the system would get
// it, fills lpstrFile as the system fills it and returns true for OK; false with `dwError` set
// (0 for a cancel) otherwise. Null restores the real dialogs.
using FileDialogHook = bool (*)(OPENFILENAMEW& ofn, bool bOpenFileDialog, DWORD& dwError);
// Returns the hook that was set before.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
