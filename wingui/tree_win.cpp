#include "wingui/tree_win.h"

#include <vector>

HTREEITEM CTreeCtrl::InsertItem(const std::wstring& text, LPARAM data, bool bHasChildren,
                                HTREEITEM hParent) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.lParam = data;
    insert.item.cChildren = bHasChildren ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CTreeCtrl::DeleteAllItems() {
    ::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // The control copies at most the buffer's size; a text that fills it may be longer.
    for (size_t size = 256;; size *= 4) {
        std::vector<wchar_t> buffer(size, L'\0');
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(size);
        if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
        const std::wstring text(item.pszText);
        if (text.size() + 1 < size || size >= 65536) return text;
    }
}

void CTreeCtrl::SetItemText(HTREEITEM hItem, const std::wstring& text) {
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return item.lParam;
}

void CTreeCtrl::SetItemBold(HTREEITEM hItem, bool bBold) {
    TVITEMW item{};
    item.mask = TVIF_STATE;
    item.hItem = hItem;
    item.stateMask = TVIS_BOLD;
    item.state = bBold ? TVIS_BOLD : 0;
    ::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

bool CTreeCtrl::IsItemBold(HTREEITEM hItem) const {
    return (::SendMessageW(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), TVIS_BOLD) &
            TVIS_BOLD) != 0;
}

bool CTreeCtrl::IsExpanded(HTREEITEM hItem) const {
    return (::SendMessageW(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem),
                           TVIS_EXPANDED) &
            TVIS_EXPANDED) != 0;
}

int CTreeCtrl::GetChildCount(HTREEITEM hItem) const {
    int count = 0;
    for (HTREEITEM hChild = GetChildItem(hItem); hChild; hChild = GetNextSiblingItem(hChild))
        ++count;
    return count;
}

bool CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return ::SendMessageW(m_hWnd, TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)) != 0;
}

bool CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return ::SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)) != 0;
}

void CTreeCtrl::SetRedraw(bool bRedraw) {
    ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw ? TRUE : FALSE, 0);
    if (bRedraw) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

HTREEITEM CTreeCtrl::Next(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}
