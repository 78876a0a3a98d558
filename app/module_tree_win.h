// The module as a tree, in a window of its own beside the wizard: its maps, a map's programs, a
// program's banks and a drum bank's keys, with the module's name, folder and counts at the root.
// The window shows the rows of the shared module view and words them in Japanese; it holds no
// copy of the module.
//
// Rows are inserted one level at a time, when their parent is first expanded, so that a module of
// any size opens at once. The window is modeless: the wizard stays usable, and the name and folder
// typed on step 2 show in the root as they are typed. It remembers nothing between runs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/module_view.h"
#include "wingui/modeless_win.h"
#include "wingui/tree_win.h"
#include "res/resource.h"

class CModuleTreeDlg : public CModelessDialog {
  public:
    enum { IDD = IDD_MODULE_TREE };

    CModuleTreeDlg() : CModelessDialog(IDD) {}

    // Opens the window over `view`, owned by `pOwner`, or brings it to the front with its rows
    // as they are. The view is borrowed: its owner closes the window before the view goes.
    bool Open(CWnd* pOwner, const mapweld::CModuleView& view);
    // The module name and folder as step 2's fields hold them, shown in the root at once as the
    // file will hold them; until they are given, the root shows the record's.
    void SetTypedNames(const std::wstring& name, const std::wstring& folder);
    // The root shows the record's name and folder again.
    void ForgetTypedNames();

    // The tree control, for the tests that read it and expand its rows.
    CTreeCtrl& Tree() { return m_tree; }

  protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The controls at the new scale, and the window at its size scaled, with the tree filling it.
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;

  private:
    // How a control follows the window's size: where it stands from the client area's right and
    // bottom edges (a stretched control keeps its left and top edges where they are).
    struct Anchor {
        int nID;
        bool bStretch;  // both edges follow: the tree
        bool bRight;    // moves with the right edge (else only its right edge follows)
        RECT rect;      // in the client area, at the layout's size
        SIZE gap;       // from the right and bottom edges of the client area
    };
    void TakeAnchors(SIZE client);
    void LayOut();
    // The root's text and mark, from the typed names when there are any.
    void ShowRoot();
    // The rows under `hItem`, inserted the first time it is expanded.
    void InsertChildren(HTREEITEM hItem);
    // Bold for a row whose name the file will not hold as it stands; the note under the tree
    // says what bold means while there is such a row.
    void Mark(HTREEITEM hItem, bool bLacking);
    std::wstring RowText(const mapweld::ViewRow& row) const;
    std::wstring Shown(const std::string& name) const;
    // A typed name as the file will hold it; `bLacking` is set when it will not hold it whole.
    std::wstring Typed(const std::wstring& typed, bool& bLacking) const;

    const mapweld::CModuleView* m_pView = nullptr;
    CTreeCtrl m_tree;
    // What every item stands for, by its data: the node and whether its rows are inserted.
    std::vector<mapweld::ViewNode> m_nodes;
    std::vector<bool> m_bFilled;
    size_t m_nMarkedRows = 0;  // below the root
    bool m_bRootMarked = false;
    bool m_bTyped = false;
    std::wstring m_typedName;
    std::wstring m_typedFolder;
    std::vector<Anchor> m_anchors;
};
