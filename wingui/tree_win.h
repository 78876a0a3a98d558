// A tree view control of a dialog (the common controls' TreeView, with the visual styles the
// manifest asks for). Bound to the control after the dialog exists; texts are UTF-16.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

class CTreeCtrl {
  public:
    void Bind(HWND hTree) { m_hWnd = hTree; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Appends an item under `hParent` (TVI_ROOT: a top item). An item with `bHasChildren` shows
    // its button before any child is inserted, so that its children can be inserted when it is
    // first expanded. Null when the control refuses.
    HTREEITEM InsertItem(const std::wstring& text, LPARAM data, bool bHasChildren,
                         HTREEITEM hParent = TVI_ROOT);
    void DeleteAllItems();

    std::wstring GetItemText(HTREEITEM hItem) const;
    void SetItemText(HTREEITEM hItem, const std::wstring& text);
    LPARAM GetItemData(HTREEITEM hItem) const;
    // A bold item stands out from its neighbours (a name that will not be written as shown).
    void SetItemBold(HTREEITEM hItem, bool bBold);
    bool IsItemBold(HTREEITEM hItem) const;
    bool IsExpanded(HTREEITEM hItem) const;

    HTREEITEM GetRootItem() const { return Next(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return Next(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return Next(hItem, TVGN_NEXT); }
    HTREEITEM GetSelectedItem() const { return Next(nullptr, TVGN_CARET); }
    // How many children the item has now (inserted ones only).
    int GetChildCount(HTREEITEM hItem) const;

    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE, as a click on the item's button does it.
    bool Expand(HTREEITEM hItem, UINT nCode);
    bool SelectItem(HTREEITEM hItem);
    // Stops and restarts painting around many insertions.
    void SetRedraw(bool bRedraw);

  private:
    HTREEITEM Next(HTREEITEM hItem, UINT nCode) const;

    HWND m_hWnd = nullptr;
};
