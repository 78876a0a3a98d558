// The main wizard window: the frame, the three step pages over it, the navigation buttons and
// the module record that the wizard builds.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/load_notes_win.h"
#include "convert/conversion.h"
#include "app/module_tree_win.h"
#include "convert/module_view.h"
#include "export/export.h"
#include "model/module_def.h"
#include "wingui/display_win.h"
#include "wingui/wnd_win.h"
#include "res/resource.h"
#include "steps/step_event_win.h"
#include "steps/step_imd_dlg_win.h"
#include "steps/step_option_dlg_win.h"
#include "steps/step_output_dlg_win.h"

// The window never asks which page is shown: Next and Back go to the visible page through
// CStepEvent, and each page moves the wizard on through the CStepHost it was given.
class CMapweldDlg : public CDialog, public CStepHost {
  public:
    enum { IDD = IDD_MAPWELD_DIALOG };

    explicit CMapweldDlg(CWnd* pParent = nullptr);
    // Frees the module record first, then the pages go.
    ~CMapweldDlg() override;

    // Hides every visible page, places `pStep` (one of the three pages) at the frame's top-left
    // corner, shows it and tells it which page was visible before; then the keyboard focus goes
    // to the page's first tab stop.
    void ShowStep(CWnd* pStep);
    // The visible page's interface, or a step that does nothing; never null.
    CStepEvent* GetCurrentStep();

    // What the pages ask of the wizard (CStepHost). A button disabled while it has the focus
    // hands the focus to the next enabled control. The load runs under the wait cursor and leaves
    // what there is to say about it in the load notes; the export reads template.xml beside the
    // executable.
    void ShowStep(EStep step) override { ShowStep(GetStep(step)); }
    CWnd* GetStep(EStep step) override;
    void EnableNavButtons(bool bBack, bool bNext) override;
    bool LoadImdFiles(const std::vector<std::wstring>& paths) override;
    std::vector<std::wstring> GetLoadFailures() const override;
    const std::vector<std::wstring>& GetLoadedPaths() const override { return m_loadedPaths; }
    std::vector<std::wstring> GetLoadDetails() const override;
    void SetCheckDetails(std::vector<std::wstring> lines) override;
    const std::vector<mapweld::DefinitionInfo>& GetDefinitions() const override {
        return m_conversion.definitions;
    }
    bool ChooseDefinitions(const std::vector<std::string>& names,
                           std::vector<std::wstring>& failures) override;
    CModuleDef* GetModule() override { return m_conversion.module.get(); }
    bool ReadyToExport(size_t nNameRoom, std::wstring& strProposed) override;
    void ShowModuleTree() override;
    void ShowTypedNames(const std::wstring& name, const std::wstring& folder) override;
    void Export(const std::wstring& strPath) override;

    // Next: handed to the visible page. The window never closes through it.
    void OnOK() override;

    // For the tests, which drive the one wizard of the program from outside: the tree's window,
    // and a way back to the state before any load.
    CModuleTreeDlg& GetModuleTree() { return m_moduleTree; }
    void DiscardModule();

  protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCommand(UINT nID, UINT nCode, HWND hControl) override;

    // Each returns whether it answered the message; otherwise the default processing applies.
    bool OnSysCommand(UINT nID, LPARAM lParam);
    bool OnPaint();
    HCURSOR OnQueryDragIcon() { return m_hIcon; }
    void OnBack();
    void OnRestart();
    // The window and every page laid out at the new scale, each page at the frame's corner, and
    // the icons at the sizes that scale needs (mapweld_dlg_dpi_win.cpp).
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;

  private:
    // Says at once, with the path and the reason, when template.xml cannot be read: without it
    // nothing can be written. The wizard opens all the same.
    void CheckTemplate();
    // Shows a failed export's fixed message, then what failed (template.xml, or the output at
    // `strOutput`) and why.
    void ReportExportFailure(const ExportResult& result, const std::wstring& strOutput);
    // The names that lose characters in the file: on reading, and to the template's encoding (as
    // the last plan found).
    std::vector<std::wstring> QuestionMarkLines() const;
    // Converts the files, as the wizard reads them, with only the definitions named (none: all).
    static mapweld::ConversionResult ConvertFiles(const std::vector<std::wstring>& paths,
                                                  const std::vector<std::string>& definitions);
    // Makes the conversion the wizard's, with what it found.
    void TakeConversion(mapweld::ConversionResult& conversion, bool bLoaded);
    // Puts the focus on the page's first tab stop (the wizard's first one if the page has none).
    void FocusFirstControl(CWnd* pStep);
    void EnableNavButton(int nID, bool bEnable);
    // Closes the tree and lets its view go, before the record it shows goes.
    void CloseModuleTree();

    // The last load, its record (null before one) with the names of step 2, and the last plan.
    mapweld::ConversionResult m_conversion;
    CStepImdDlg m_stepImd{*this};
    CStepOptionDlg m_stepOption{*this};
    CStepOutputDlg m_stepOutput{*this};
    HICON m_hIcon;  // icon 128 at the large size; shared, never destroyed
    // The caption's and the taskbar's icons, drawn for the sizes of the window's monitor.
    display::CWindowIcons m_icons;
    CLoadNotes m_loadNotes;                    // of the last load
    std::vector<std::wstring> m_loadedPaths;   // the files of the last load
    std::vector<std::wstring> m_checkDetails;  // what the last check since found
    // The code pages the last load's names are shown in, as the file will hold them.
    NameCodePages m_viewPages;
    // The record as a tree: made when first shown, gone with the record.
    std::unique_ptr<mapweld::CModuleView> m_pView;
    CModuleTreeDlg m_moduleTree;
    // The definitions the record was converted with (none: every one).
    std::vector<std::string> m_chosenDefinitions;
};

// The single main window, made on the first call and destroyed at program exit.
CMapweldDlg* GetMainDlg();
