// The interface of a wizard page: what the main window tells the visible page.
#pragma once

class CWnd;

// Every page derives from CDialog first and from CStepEvent second; the main window finds the
// page among its children by converting the window object to CStepEvent. The operations do
// nothing by default, so a page overrides only what it needs. No object is ever deleted through
// this interface.
class CStepEvent {
  public:
    // The page has just been made visible. `pPrevious` is the page that was visible before:
    // null when none was, the page itself when it was visible already.
    virtual void OnStepActivate(CWnd* pPrevious) { (void)pPrevious; }
    // Back or Next was pressed while this page is the current one.
    virtual void OnStepBack() {}
    virtual void OnStepNext() {}
};
