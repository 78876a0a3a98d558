// The details of a load, opened from step 2: the entries the loader passed over and the warnings,
// one per line in a read-only list.
#pragma once

#include <string>
#include <vector>

#include "wingui/wnd_win.h"
#include "res/resource.h"

class CDetailsDlg : public CDialog {
  public:
    enum { IDD = IDD_DETAILS };

    explicit CDetailsDlg(std::vector<std::wstring> lines)
        : CDialog(IDD), m_lines(std::move(lines)) {}

  protected:
    BOOL OnInitDialog() override;

  private:
    std::vector<std::wstring> m_lines;
};
