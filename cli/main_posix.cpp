// The program's entry on POSIX systems: the arguments are the bytes the system gives, paths as
// the core takes them.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"

namespace {

struct Arguments {
    int argc;
    char** argv;
};

int Work(void* context) {
    const Arguments& arguments = *static_cast<const Arguments*>(context);
    return cli::Run(std::vector<std::string>(arguments.argv + (arguments.argc > 0 ? 1 : 0),
                                             arguments.argv + arguments.argc));
}

}  // namespace

int main(int argc, char** argv) {
    cli::PrepareProcess();
    Arguments arguments{argc, argv};
    return cli::RunGuarded(Work, &arguments);
}
