#include "wingui/checklist_win.h"

namespace {

// The state images of a list view: 1 is the empty box, 2 the checked one.
UINT BoxState(bool bChecked) { return INDEXTOSTATEIMAGEMASK(bChecked ? 2 : 1); }

// The empty and the checked box side by side, each `size` pixels square on the window's colour,
// the box itself a little smaller than its image, as the system draws its own.
HIMAGELIST DrawBoxes(int size) {
    HIMAGELIST hList = ::ImageList_Create(size, size, ILC_COLOR32, 2, 0);
    if (hList == nullptr) return nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, 2 * size, size);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    const RECT all{0, 0, 2 * size, size};
    ::FillRect(hDC, &all, ::GetSysColorBrush(COLOR_WINDOW));
    const int box = size * 13 / 16;
    const int margin = (size - box) / 2;
    for (int i = 0; i < 2; ++i) {
        RECT rect{i * size + margin, margin, i * size + margin + box, margin + box};
        ::DrawFrameControl(hDC, &rect, DFC_BUTTON,
                           DFCS_BUTTONCHECK | DFCS_FLAT | (i == 1 ? DFCS_CHECKED : 0));
    }
    ::SelectObject(hDC, hOld);
    ::ImageList_Add(hList, hBitmap, nullptr);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
    ::ReleaseDC(nullptr, hScreen);
    return hList;
}

}  // namespace

CCheckList::~CCheckList() {
    if (m_hBoxes != nullptr) ::ImageList_Destroy(m_hBoxes);
}

int CCheckList::BoxSize(UINT dpi) { return ::MulDiv(16, static_cast<int>(dpi), 96); }

void CCheckList::Bind(HWND hList, UINT dpi) {
    m_hWnd = hList;
    ::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 0;
    ::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SetScale(dpi);
}

void CCheckList::SetScale(UINT dpi) {
    if (m_hWnd == nullptr) return;
    HIMAGELIST hBoxes = DrawBoxes(BoxSize(dpi));
    if (hBoxes != nullptr) {
        // The list given back is the one the control made with its check boxes, or ours of the
        // scale before: with shared image lists the control destroys neither.
        HIMAGELIST hPrevious = reinterpret_cast<HIMAGELIST>(::SendMessageW(
            m_hWnd, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(hBoxes)));
        if (hPrevious != nullptr) ::ImageList_Destroy(hPrevious);
        m_hBoxes = hBoxes;
    }
    FitColumn();
}

void CCheckList::FitColumn() {
    ::SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    const int widest = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, 0, 0));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (widest < client.right)
        ::SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(client.right, 0));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CCheckList::GetCount() const {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

bool CCheckList::GetCheck(int nIndex) const {
    const LRESULT state =
        ::SendMessageW(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nIndex), LVIS_STATEIMAGEMASK);
    return (static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) == BoxState(true);
}

void CCheckList::SetCheck(int nIndex, bool bChecked) {
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = BoxState(bChecked);
    ::SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nIndex),
                   reinterpret_cast<LPARAM>(&item));
}

int CCheckList::AddItem(const std::wstring& text, bool bChecked) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = GetCount();
    item.pszText = const_cast<wchar_t*>(text.c_str());
    const int nIndex = static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (nIndex < 0) return nIndex;
    SetCheck(nIndex, bChecked);
    if (nIndex == 0) {
        LVITEMW focus{};
        focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        focus.state = LVIS_FOCUSED | LVIS_SELECTED;
        ::SendMessageW(m_hWnd, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    }
    FitColumn();
    return nIndex;
}

void CCheckList::ResetContent() {
    ::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    FitColumn();
}
