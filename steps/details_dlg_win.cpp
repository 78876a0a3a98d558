/*
 * Presents lines of text in two ways: whole in a modal list box, or cut short as text for a
 * message box.
 */
#include "steps/details_dlg_win.h"

#include "platform/wide_win.h"
#include "res/messages.h"

BOOL CDetailsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CListBox list;
    list.Bind(GetDlgItem(IDC_LIST_DETAILS));
    for (const std::wstring& line : m_lines) list.AddString(line);
    list.FitHorizontalExtent();
    // The focus on Close: Enter and Escape close the list.
    ::SetFocus(GetDlgItem(IDOK));
    // FALSE keeps the focus set above; TRUE would let the dialog manager give it to its default
    // control.
    return FALSE;
}

std::wstring BoxLines(const std::vector<std::wstring>& lines, const std::wstring& whereAll) {
    std::wstring text;
    for (size_t i = 0; i < lines.size() && i < kBoxLines; ++i) text += lines[i] + L"\n";
    // Of 13 lines, ten are shown and the count says 3; exactly 10 lines get no count.
    if (lines.size() > kBoxLines) {
        text += mapweld::Utf8ToWide(msg::why::kMoreBefore) +
                std::to_wstring(lines.size() - kBoxLines) +
                mapweld::Utf8ToWide(msg::why::kMoreAfter);
        if (!whereAll.empty()) text += L" " + whereAll;
        text += L"\n";
    }
    return text;
}
