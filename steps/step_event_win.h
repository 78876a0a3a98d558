// The page protocol: what the wizard window tells the visible page (CStepEvent), and what a page
// may ask of the wizard that shows it (CStepHost).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/conversion.h"

class CModuleDef;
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

// The three pages, in the wizard's order.
enum class EStep { Imd, Option, Output };

// The wizard as its pages see it: the window that shows them implements it and hands it to each
// page when it makes them. A page knows nothing else of the window. No object is ever deleted
// through this interface.
class CStepHost {
  public:
    // Makes the page of `step` the visible one and tells it which page was visible before. The
    // caller's own page is hidden by then: callers do nothing after it.
    virtual void ShowStep(EStep step) = 0;
    // The page of `step` seen as a window, as OnStepActivate receives the previous page.
    virtual CWnd* GetStep(EStep step) = 0;
    // Enables or disables Back and Next.
    virtual void EnableNavButtons(bool bBack, bool bNext) = 0;

    // Loads the files, in order, into a new record that replaces the current one (also when the
    // load fails); true when some file named the module. Shows no message.
    virtual bool LoadImdFiles(const std::vector<std::wstring>& paths) = 0;
    // After a failed load: every file and why it gave no module, one line each.
    virtual std::vector<std::wstring> GetLoadFailures() const = 0;
    // The files of the last load, in list order.
    virtual const std::vector<std::wstring>& GetLoadedPaths() const = 0;
    // After a load: the lines of its details (entries passed over, warnings), then those of the
    // last check since (SetCheckDetails, ReadyToExport); empty when there is nothing to say.
    virtual std::vector<std::wstring> GetLoadDetails() const = 0;
    // Replaces the lines of the last check in the details: what a page found before it goes on
    // (characters that will become '?'). A new load empties them.
    virtual void SetCheckDetails(std::vector<std::wstring> lines) = 0;
    // Every definition of the .ins and MIDNAM files of the last load, in file order, each marked
    // with whether the record holds it.
    virtual const std::vector<mapweld::DefinitionInfo>& GetDefinitions() const = 0;
    // Converts the files of the last load again with only the definitions named (exact names,
    // UTF-8; none named: every one), unless the record was converted with these already. On
    // success the new record, its definitions and its details replace the current ones; on
    // failure nothing changes and `failures` holds every file and why, one line each. Shows no
    // message. Needs a record.
    virtual bool ChooseDefinitions(const std::vector<std::string>& names,
                                   std::vector<std::wstring>& failures) = 0;
    // The record of the last load, null before one. Borrowed: the wizard owns it.
    virtual CModuleDef* GetModule() = 0;
    // Before the output is chosen: whether the record can be written (template.xml readable, the
    // module within the size limit), said with the path and the reason when not; and when names
    // will be written with '?' (characters lost on reading the imd files, or that the template's
    // encoding lacks), the user is asked whether to go on, and the names go to the details. False
    // when the export should not go on. When true, `strProposed` is the file name the module
    // name gives, made safe and of at most `nNameRoom` UTF-16 units. Needs a record.
    virtual bool ReadyToExport(size_t nNameRoom, std::wstring& strProposed) = 0;
    // Opens the module as a tree in a window beside the wizard, or brings that window to the
    // front. Needs a record.
    virtual void ShowModuleTree() = 0;
    // The module name and folder as step 2's fields hold them now, not stored yet: the tree shows
    // them at once, as the file would hold them. Showing another page than step 2 forgets them.
    virtual void ShowTypedNames(const std::wstring& name, const std::wstring& folder) = 0;
    // Writes the record to `strPath` and shows the outcome in a message box, a failure with the
    // path and the system's reason. Needs a record.
    virtual void Export(const std::wstring& strPath) = 0;

  protected:
    ~CStepHost() = default;
};
