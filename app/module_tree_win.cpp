/*
 * Shows a module view as a tree whose rows are inserted a level at a time. OnInitDialog measures
 * the anchors, inserts the root and expands it; each later expansion arrives as a notification in
 * OnMessage, which has InsertChildren ask the view for that level. An item's data is its index
 * into m_nodes and m_bFilled, so the two vectors must grow together and in step with the inserted
 * items. ShowRoot rewords the root whenever the typed names change, and Mark keeps the bold rows
 * and the note under the tree in agreement. Resizing goes through TakeAnchors, which records
 * distances at a known size, and LayOut, which applies them.
 */
#include "app/module_tree_win.h"

#include <string>

#include "platform/wide_win.h"
#include "res/messages.h"
#include "wingui/display_win.h"

namespace {

std::wstring Words(const char* utf8) { return mapweld::Utf8ToWide(utf8); }

std::wstring Number(size_t n) { return std::to_wstring(n); }

// GetWindowRect answers in screen coordinates; mapping both corners as two points turns them into
// the dialog's client coordinates.
RECT ChildRect(HWND hDlg, HWND hChild) {
    RECT rect{};
    ::GetWindowRect(hChild, &rect);
    ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

bool CModuleTreeDlg::Open(CWnd* pOwner, const mapweld::CModuleView& view) {
    // An open window keeps the view it has, even if another is passed: its items index nodes that
    // came from the old one.
    if (!IsOpen()) {
        m_pView = &view;
        m_nodes.clear();
        m_bFilled.clear();
    }
    return CModelessDialog::Open(pOwner);
}

// The names are kept while the window is closed too, and OnInitDialog's ShowRoot picks them up at
// the next opening.
void CModuleTreeDlg::SetTypedNames(const std::wstring& name, const std::wstring& folder) {
    m_bTyped = true;
    m_typedName = name;
    m_typedFolder = folder;
    if (IsOpen()) ShowRoot();
}

void CModuleTreeDlg::ForgetTypedNames() {
    m_bTyped = false;
    m_typedName.clear();
    m_typedFolder.clear();
    if (IsOpen()) ShowRoot();
}

BOOL CModuleTreeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tree.Bind(GetDlgItem(IDC_TREE_MODULE));
    // The dialog manager placed the controls for the template's size, which a small screen may
    // have cut before now: the anchors are measured from that size.
    const SIZE laidOut = m_layout.Size(display::WindowDpi(m_hWnd));
    const RECT client = GetClientRect();
    // Without a known layout size, the present client area stands in for it. This must come before
    // the window is shrunk below, or the gaps would be measured from the wrong edges.
    TakeAnchors(laidOut.cx > 0 ? laidOut : SIZE{client.right, client.bottom});

    // The template's size shows a few dozen rows; on a small screen the window fits the screen.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT window = GetWindowRect();
        const LONG cx = window.right - window.left;
        const LONG cy = window.bottom - window.top;
        const LONG maxCx = monitor.rcWork.right - monitor.rcWork.left;
        const LONG maxCy = monitor.rcWork.bottom - monitor.rcWork.top;
        // Width and height are capped separately: an 800 x 900 window on a 1024 x 728 work area
        // becomes 800 x 728.
        if (cx > maxCx || cy > maxCy) {
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx < maxCx ? cx : maxCx, cy < maxCy ? cy : maxCy,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    LayOut();

    // Entry 0 is the root's and must exist before the root is inserted with data 0.
    m_nodes.assign(1, mapweld::ViewNode{});
    m_bFilled.assign(1, false);
    m_nMarkedRows = 0;
    m_bRootMarked = false;
    m_tree.DeleteAllItems();
    const HTREEITEM hRoot = m_tree.InsertItem(std::wstring(), 0, true);
    ShowRoot();
    // The first expansion sends TVN_ITEMEXPANDING, so the top level is filled through OnMessage
    // and InsertChildren like any other.
    m_tree.Expand(hRoot, TVE_EXPAND);
    m_tree.SelectItem(hRoot);
    ::SetFocus(m_tree.GetSafeHwnd());
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose a
    // control itself.
    return FALSE;
}

std::wstring CModuleTreeDlg::Shown(const std::string& name) const {
    return mapweld::CodePageToWide(name, m_pView->NamesCodePage());
}

std::wstring CModuleTreeDlg::Typed(const std::wstring& typed, bool& bLacking) const {
    // As step 2's Next will store it, in the names' code page, where a character that lacks
    // becomes '?'; then as the file will hold it.
    std::u32string lost;
    const mapweld::ViewName written =
        m_pView->AsWritten(mapweld::WideToCodePage(typed, m_pView->NamesCodePage(), &lost));
    // The flag is only ever raised here, so one flag can gather name and folder; the caller clears
    // it first.
    bLacking = bLacking || !lost.empty() || written.lacking;
    return Shown(written.text);
}

void CModuleTreeDlg::ShowRoot() {
    const HTREEITEM hRoot = m_tree.GetRootItem();
    if (hRoot == nullptr || m_pView == nullptr) return;
    const mapweld::ViewRoot root = m_pView->Root();
    std::wstring name = Shown(root.name.text);
    std::wstring folder = Shown(root.folder.text);
    bool bLacking = root.name.lacking || root.folder.lacking;
    if (m_bTyped) {
        // The record's own flags no longer count once typed names replace its names. An empty
        // typed name shows as the word for none, not as the record's name.
        bLacking = false;
        name = Typed(m_typedName, bLacking);
        folder = Typed(m_typedFolder, bLacking);
    }
    namespace t = msg::tree;
    const std::wstring text = (name.empty() ? Words(t::kNone) : name) + Words(t::kFolder) +
                              (folder.empty() ? Words(t::kNone) : folder) + Words(t::kInstruments) +
                              Number(root.instrumentMaps) + Words(t::kMaps) +
                              Number(root.instrumentBanks) + Words(t::kBanks) + Words(t::kBetween) +
                              Words(t::kDrums) + Number(root.drumMaps) + Words(t::kMaps) +
                              Number(root.drumBanks) + Words(t::kBanks);
    m_tree.SetItemText(hRoot, text);
    Mark(hRoot, bLacking);
}

std::wstring CModuleTreeDlg::RowText(const mapweld::ViewRow& row) const {
    // The words of the rows, converted once: a level may have a hundred thousand rows.
    struct RowWords {
        std::wstring instrumentMap = Words(msg::tree::kInstrumentMap);
        std::wstring drumMap = Words(msg::tree::kDrumMap);
        std::wstring afterNumber = Words(msg::tree::kAfterNumber);
        std::wstring msb = Words(msg::tree::kMsb);
        std::wstring betweenMsbLsb = Words(msg::tree::kBetweenMsbLsb);
        std::wstring lsb = Words(msg::tree::kLsb);
        std::wstring notSent = Words(msg::tree::kNotSent);
    };
    static const RowWords words;
    const auto bankSelect = [](int value) {
        return value == mapweld::ViewRow::kNotSent ? words.notSent : std::to_wstring(value);
    };
    const std::wstring name = Shown(row.name.text);
    switch (row.node.level) {
        case mapweld::ViewLevel::Map:
            return (row.node.drums ? words.drumMap : words.instrumentMap) + name;
        case mapweld::ViewLevel::Program:
            return std::to_wstring(row.number) + words.afterNumber + name;
        case mapweld::ViewLevel::Bank:
            return words.msb + bankSelect(row.msb) + words.betweenMsbLsb + words.lsb +
                   bankSelect(row.lsb) + words.afterNumber + name;
        case mapweld::ViewLevel::Key:
            // Note names are ASCII.
            return std::to_wstring(row.number) + L" (" +
                   std::wstring(row.note, row.note + std::char_traits<char>::length(row.note)) +
                   L")" + words.afterNumber + name;
        // The root is worded by ShowRoot, from counts that a row does not carry.
        case mapweld::ViewLevel::Root:
            break;
    }
    return name;
}

void CModuleTreeDlg::InsertChildren(HTREEITEM hItem) {
    const size_t index = static_cast<size_t>(m_tree.GetItemData(hItem));
    if (index >= m_nodes.size() || m_bFilled[index]) return;
    // Set before the rows are fetched, so collapsing and expanding again adds no duplicates, even
    // for a level that turned out empty.
    m_bFilled[index] = true;
    const std::vector<mapweld::ViewRow> rows = m_pView->Children(m_nodes[index]);

    m_nodes.reserve(m_nodes.size() + rows.size());
    m_bFilled.reserve(m_bFilled.size() + rows.size());
    m_tree.SetRedraw(false);
    for (const mapweld::ViewRow& row : rows) {
        // The size before the push is the new row's index: with only the root present, three rows
        // get data 1, 2 and 3. Both pushes below must follow each insertion.
        const HTREEITEM hRow = m_tree.InsertItem(RowText(row), static_cast<LPARAM>(m_nodes.size()),
                                                 row.children > 0, hItem);
        m_nodes.push_back(row.node);
        m_bFilled.push_back(false);
        if (row.name.lacking) Mark(hRow, true);
    }
    m_tree.SetRedraw(true);
}

void CModuleTreeDlg::Mark(HTREEITEM hItem, bool bLacking) {
    m_tree.SetItemBold(hItem, bLacking);
    if (hItem == m_tree.GetRootItem()) {
        // The root can gain and lose its mark as names are typed, so it has a flag of its own;
        // counting it would add up with every change.
        m_bRootMarked = bLacking;
    } else if (bLacking) {
        ++m_nMarkedRows;  // rows are marked once, when they are inserted
    }
    ::ShowWindow(GetDlgItem(IDC_STATIC_MARKED),
                 m_bRootMarked || m_nMarkedRows > 0 ? SW_SHOWNA : SW_HIDE);
}

bool CModuleTreeDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
            if (pHeader->idFrom == IDC_TREE_MODULE && pHeader->code == TVN_ITEMEXPANDINGW) {
                const auto* pTree = reinterpret_cast<const NMTREEVIEWW*>(lParam);
                // The rows must be in place before this returns, since the control then opens the
                // item. A collapse lacks the TVE_EXPAND bit and inserts nothing.
                if (pTree->action & TVE_EXPAND) InsertChildren(pTree->itemNew.hItem);
                result = FALSE;  // the item expands
                return true;
            }
            break;
        }
        case WM_SIZE:
            // A minimized window has no client area worth laying out. A WM_SIZE before the anchors
            // are taken finds an empty list and moves nothing.
            if (wParam != SIZE_MINIMIZED) LayOut();
            break;
        case WM_GETMINMAXINFO: {
            // Room for a few rows and the button under them.
            const SIZE size = m_layout.Size(display::WindowDpi(m_hWnd));
            SIZE window{};
            // The minimum is taken from the client area, half the layout's width and a third of
            // its height: 600 x 900 gives 300 x 300, plus the frame.
            if (size.cx > 0 && display::WindowSizeForClient(m_hWnd, {size.cx / 2, size.cy / 3},
                                                            display::WindowDpi(m_hWnd), window)) {
                auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
                pInfo->ptMinTrackSize = {window.cx, window.cy};
            }
            result = 0;
            return true;
        }
        case WM_GETDPISCALEDSIZE: {
            // The window keeps the size the user gave it, at the new scale.
            const UINT from = display::WindowDpi(m_hWnd);
            const UINT to = static_cast<UINT>(wParam);
            const RECT client = GetClientRect();
            SIZE window{};
            // The client area is scaled and the frame added for the new DPI, as frames need not
            // scale in proportion: 600 pixels at 96 DPI become 900 at 144. On FALSE, Windows
            // scales the window size linearly.
            if (from == 0 ||
                !display::WindowSizeForClient(
                    m_hWnd,
                    {::MulDiv(client.right, static_cast<int>(to), static_cast<int>(from)),
                     ::MulDiv(client.bottom, static_cast<int>(to), static_cast<int>(from))},
                    to, window)) {
                result = FALSE;
                return true;
            }
            *reinterpret_cast<SIZE*>(lParam) = window;
            result = TRUE;
            return true;
        }
        default:
            break;
    }
    return CModelessDialog::OnMessage(message, wParam, lParam, result);
}

void CModuleTreeDlg::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // The template's layout at the new scale is where the anchors are measured from.
    m_layout.Apply(dpi);
    // Measured before the window takes its suggested size, while the controls still stand where
    // the template puts them.
    TakeAnchors(m_layout.Size(dpi));
    ::SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();
}

// `client` must be the size the controls are laid out for, which may differ from the window's
// present one. In a client area 400 wide, a right edge at 390 gives a gap of 10.
void CModuleTreeDlg::TakeAnchors(SIZE client) {
    m_anchors.clear();
    for (const int nID : {IDC_TREE_MODULE, IDC_STATIC_MARKED, IDOK}) {
        Anchor anchor{nID, nID == IDC_TREE_MODULE, nID == IDOK, {}, {}};
        anchor.rect = ChildRect(m_hWnd, GetDlgItem(nID));
        anchor.gap = {client.cx - anchor.rect.right, client.cy - anchor.rect.bottom};
        m_anchors.push_back(anchor);
    }
}

// Places are computed from the recorded rectangles, not from where the controls stand now, so
// repeated resizing does not add up errors.
void CModuleTreeDlg::LayOut() {
    const RECT client = GetClientRect();
    for (const Anchor& anchor : m_anchors) {
        const RECT& r = anchor.rect;
        const LONG right = client.right - anchor.gap.cx;
        const LONG bottom = client.bottom - anchor.gap.cy;
        RECT place = r;
        if (anchor.bStretch) {
            // In a window too small for the gaps, the size stops at zero instead of turning
            // negative.
            place.right = right > r.left ? right : r.left;
            place.bottom = bottom > r.top ? bottom : r.top;
        } else {
            place.top = bottom - (r.bottom - r.top);
            place.bottom = bottom;
            // The button keeps its width: standing at 310 to 390 with a gap of 10, it moves to 410
            // to 490 when the client area widens to 500. The note keeps its left edge and only
            // widens.
            if (anchor.bRight) place.left = right - (r.right - r.left);
            place.right = right > place.left ? right : place.left;
        }
        ::SetWindowPos(GetDlgItem(anchor.nID), nullptr, place.left, place.top,
                       place.right - place.left, place.bottom - place.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
