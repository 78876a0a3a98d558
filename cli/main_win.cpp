// The program's entry on Windows. Built with -municode: the arguments arrive as UTF-16, whatever
// the ANSI code page, and become the UTF-8 paths the core takes.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "platform/wide_win.h"

int wmain(int argc, wchar_t** argv) {
    cli::PrepareProcess();
    return cli::RunGuarded([argc, argv] {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.push_back(mapweld::WideToUtf8(argv[i]));
        return cli::Run(args);
    });
}
