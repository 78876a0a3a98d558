// The program's entry on POSIX systems: the arguments are the bytes the system gives, paths as
// the core takes them.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"

int main(int argc, char** argv) {
    cli::PrepareProcess();
    return cli::RunGuarded([argc, argv] {
        return cli::Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    });
}
