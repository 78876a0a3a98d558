#include "steps/details_dlg_win.h"

BOOL CDetailsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CListBox list;
    list.Bind(GetDlgItem(IDC_LIST_DETAILS));
    for (const std::wstring& line : m_lines) list.AddString(line);
    list.FitHorizontalExtent();
    // The focus on Close: Enter and Escape close the list.
    ::SetFocus(GetDlgItem(IDOK));
    return FALSE;
}
