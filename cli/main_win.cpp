// The program's entry on Windows. Built with -municode: the arguments arrive as UTF-16, whatever
// the ANSI code page, and become the UTF-8 paths the core takes.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "platform/wide_win.h"

namespace {

struct Arguments {
    int argc;
    wchar_t** argv;
};

int Work(void* context) {
    const Arguments& arguments = *static_cast<const Arguments*>(context);
    std::vector<std::string> args;
    for (int i = 1; i < arguments.argc; ++i) args.push_back(mapweld::WideToUtf8(arguments.argv[i]));
    return cli::Run(args);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    cli::PrepareProcess();
    Arguments arguments{argc, argv};
    return cli::RunGuarded(Work, &arguments);
}
