// A list of items, each with a check box: a list-view control of a dialog in report view, one
// column and no header. Space toggles the box of the item with the focus, a click on a box toggles
// it, and the arrows move between items, as the control does by itself.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// Bound to the control after the dialog exists. The boxes are drawn here for the scale given, so
// that they grow with the dialog's font when the dialog moves to a monitor of another scale (the
// control's own boxes keep the size of the scale it was made at). The template gives the control
// LVS_SHAREIMAGELISTS: the list of boxes is this object's.
class CCheckList {
  public:
    CCheckList() = default;
    CCheckList(const CCheckList&) = delete;
    CCheckList& operator=(const CCheckList&) = delete;
    ~CCheckList();

    // Turns the control's check boxes on and gives it its one column, at `dpi`.
    void Bind(HWND hList, UINT dpi);
    HWND GetSafeHwnd() const { return m_hWnd; }

    int GetCount() const;
    bool GetCheck(int nIndex) const;
    void SetCheck(int nIndex, bool bChecked);
    // Appends an item; the first item added to an empty list gets the focus within the list, so
    // that Space acts on it as soon as the list has the keyboard.
    int AddItem(const std::wstring& text, bool bChecked);
    void ResetContent();

    // Draws the boxes for `dpi` and fits the column: after the font or the size changed.
    void SetScale(UINT dpi);
    // The side of a box at `dpi`, in pixels.
    static int BoxSize(UINT dpi);

  private:
    // The column as wide as the widest item, and at least as wide as the list.
    void FitColumn();

    HWND m_hWnd = nullptr;
    HIMAGELIST m_hBoxes = nullptr;
};
