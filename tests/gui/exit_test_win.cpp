// Ending the program from every page, by every route, with and without a module record: each
// run is the real program in a process of its own (gui_test.exe --exit, exit_run_win.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_run_win.h"
#include "gui_support_win.h"
#include "res/messages.h"

using namespace guitest;

TEST(ProgramExit, EveryRouteFromEveryPageEndsTheProgramAndFreesTheRecordOnce) {
    const std::wstring folder = MakeTempFolder();
    const std::wstring imd = JoinPath(folder, L"inst.imd");
    WriteBytes(imd, kInstrumentsImd);

    // "-tree": with the module's tree open beside the wizard.
    const wchar_t* states[] = {L"step1", L"step1-loaded", L"step2",
                               L"step3", L"step2-tree",   L"step3-tree"};
    const wchar_t* routes[] = {L"exit-button", L"close-box", L"alt-f4", L"escape-in-page",
                               L"escape-on-main"};
    struct Run {
        std::wstring state;
        std::wstring route;
        testutil::Running program;
    };
    // The runs are independent programs: they run side by side.
    std::vector<Run> runs;
    for (const wchar_t* state : states) {
        for (const wchar_t* route : routes) {
            runs.push_back(
                {state, route, StartProgram(ExecutablePath(), {L"--exit", state, route, imd})});
        }
    }
    for (Run& run : runs) {
        EXPECT_EQ(WaitForProgram(run.program), 0u)
            << "state " << std::string(run.state.begin(), run.state.end()) << ", route "
            << std::string(run.route.begin(), run.route.end()) << " (codes: exit_run_win.h)";
    }
    RemoveFolder(folder);
}

// An exception that escapes the wizard's work ends the program with a message and status 1,
// never an abort: here memory runs short while the file that Enter loads is read.
TEST(ProgramExit, MemoryRunningOutIsToldAndEndsTheProgramWithStatusOne) {
    const std::wstring folder = MakeTempFolder();
    const std::wstring imd = JoinPath(folder, L"large.imd");
    std::string bytes = "[IMD]\r\nName=Large\r\n";
    bytes.resize(2 * kRefusedAbove, ';');
    WriteBytes(imd, bytes);
    const std::wstring report = JoinPath(folder, L"boxes.txt");
    EXPECT_EQ(RunProgram(ExecutablePath(), {L"--out-of-memory", imd, report}), 1u)
        << "codes: exit_run_win.h";
    EXPECT_EQ(ReadBytes(report), Narrow(ExecutableTitle()) + "\t" +
                                     std::to_string(MB_OK | MB_ICONERROR) + "\t" +
                                     msg::kOutOfMemory + "\n")
        << "caption, type (error icon), text";
    RemoveFolder(folder);
}
