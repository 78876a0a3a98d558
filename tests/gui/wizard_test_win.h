// The fixture of the wizard tests: the real main window, made modeless for each test, with the
// message box and the file dialogs scripted and a folder of the test's own for files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/mapweld_dlg_win.h"
#include "gui_support_win.h"

class WizardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    CMapweldDlg& Main() { return *GetMainDlg(); }
    HWND MainHwnd() { return Main().GetSafeHwnd(); }
    HWND Page(int nStep);  // the window of step 1, 2 or 3

    // Writes a file into the test's folder; returns its full path.
    std::wstring Fixture(const std::wstring& name, const std::string& bytes);
    // Lists the files (dropped on step 1) and presses Next: step 2 must follow.
    void LoadToStep2(const std::vector<std::wstring>& paths);
    // The same, then Next on step 2 with the loaded name: step 3 must follow.
    void LoadToStep3(const std::vector<std::wstring>& paths);

    // Exactly these message boxes (UTF-8 text, icon) were shown since the last look, each
    // captioned with the program's title and owned by the wizard.
    void ExpectBoxes(const std::vector<std::pair<std::string, UINT>>& expected);
    // Exactly one page is visible, `nStep`, at the frame's top-left corner with its template's
    // size, and Back and Next are set as that page sets them.
    void ExpectStep(int nStep);

    std::wstring m_folder;
};
