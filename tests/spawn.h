// Runs a program of the build to its end, with its standard output and standard error captured,
// for the end-to-end tests. spawn_posix.cpp and spawn_win.cpp implement it.
#pragma once

#include <string>
#include <vector>

namespace testutil {

struct Spawned {
    bool started = false;  // false: the program could not be run (`error` says why)
    int status = -1;       // exit status; -1 when killed by a signal
    std::string out;       // standard output, byte for byte
    std::string err;       // standard error, byte for byte
    std::string error;
};

struct SpawnOptions {
    std::string workingFolder;     // empty: the test's own
    std::vector<std::string> env;  // "NAME=value" entries set for the program only
    std::string outputFile;        // non-empty: standard output goes there instead (not captured)
    bool noOutput = false;         // no standard output at all, as if it had been closed
};

// `program` is a path (UTF-8 on Windows); `args` follow the program name.
Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options = {});

}  // namespace testutil
