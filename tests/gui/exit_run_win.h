// Runs of gui_test.exe that need a process of their own (see gui_main_win.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace guitest {

// Exit codes of RunExit besides 0.
enum ExitFailure {
    kWrongPage = 10,     // the wizard did not reach the page of the state
    kStillRunning = 11,  // InitInstance did not return FALSE or the window survived
    kFreedWrongly = 12,  // the module record was not freed exactly once
    kDidNotEnd = 13,     // the route did not end the program in time
    kBadArguments = 14,
};

// Starts the real program, ends it as soon as it is shown, and writes the message boxes it showed
// meanwhile to REPORT as RunExport does.
int RunStart(const std::wstring& report);
int RunExport(const std::wstring& imd, const std::wstring& output, const std::wstring& report);
// Starts the real program, drops IMD on step 1 and presses Enter with requests of more than
// kRefusedAbove bytes refused, as when memory runs out; the boxes go to REPORT as they show.
// The program should end on its own, with status 1.
constexpr size_t kRefusedAbove = size_t(4) << 20;
int RunOutOfMemory(const std::wstring& imd, const std::wstring& report);
// STATE: step1, step1-loaded (a load, then Start over), step2, step3; step2-tree and step3-tree
// with the module's tree open beside the wizard.
// ROUTE: exit-button, close-box, alt-f4, escape-in-page, escape-on-main.
int RunExit(const std::wstring& state, const std::wstring& route, const std::wstring& imd);

}  // namespace guitest
