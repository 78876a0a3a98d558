// The details of a load, opened from step 2: the entries the loader passed over and the warnings,
// one per line in a read-only list. Message boxes show a few such lines and leave the rest to it.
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

// A message box shows at most this many lines of a list.
constexpr size_t kBoxLines = 10;

// The lines of a list as a message box shows them, each ending in a line feed: all of them, or
// the first kBoxLines and then "他 N 件" followed by `whereAll` (where the whole list is seen).
std::wstring BoxLines(const std::vector<std::wstring>& lines, const std::wstring& whereAll);
