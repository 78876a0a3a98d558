// The entry of gui_test.exe: the GoogleTest suites, or one of the runs that need a process of
// their own, started by the tests as copies of this program:
//
//   gui_test.exe --export IMD OUTPUT REPORT
//       Loads IMD and exports it to OUTPUT as the wizard does, without a window; writes every
//       message box as "caption<TAB>type<TAB>text" lines (UTF-8) to REPORT.
//   gui_test.exe --start REPORT
//       Runs the real program, ends it once it is shown; the message boxes go to REPORT.
//   gui_test.exe --exit STATE ROUTE IMD
//       Runs the real program (the application object's InitInstance), brings the wizard to
//       STATE and ends it by ROUTE (see exit_run_win.cpp). Exit code 0 when the program ended
//       as it should and the module record, if any, was freed exactly once.
//   gui_test.exe --out-of-memory IMD REPORT
//       Runs the real program, loads IMD from step 1 with Enter while large requests for memory
//       are refused; the message boxes go to REPORT. The program ends itself with status 1.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exit_run_win.h"
#include "wingui/display_win.h"

namespace {

std::vector<std::wstring> Arguments() {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args(argv, argv + count);
    ::LocalFree(argv);
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does before its first dialog.
    display::InitCommonControls();
    const std::vector<std::wstring> args = Arguments();
    if (args.size() == 5 && args[1] == L"--export")
        return guitest::RunExport(args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == L"--start") return guitest::RunStart(args[2]);
    if (args.size() == 5 && args[1] == L"--exit")
        return guitest::RunExit(args[2], args[3], args[4]);
    if (args.size() == 4 && args[1] == L"--out-of-memory")
        return guitest::RunOutOfMemory(args[2], args[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
