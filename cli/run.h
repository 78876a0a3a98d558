// The command's work, called by the program's entry point with the arguments that follow the
// program name, each already a path as the core takes it (UTF-8 on Windows).
#pragma once

#include <string>
#include <vector>

namespace cli {

// Returns the exit status: 0 written, 1 conversion failed, 2 bad usage.
int Run(const std::vector<std::string>& args);

}  // namespace cli
