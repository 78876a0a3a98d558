// Runs a program of the build as a child process, for the end-to-end tests: in a working folder,
// with variables of its own, its standard error captured and its standard output captured or
// sent where the test says, under a time limit, and on Linux with memory and file-size limits
// or as another user. A run either goes to its end (Spawn) or is started and waited for later
// (Start), so that runs can overlap or be stopped half-way. spawn_posix.cpp and spawn_win.cpp
// implement it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testutil {

// Where the program's standard output goes.
enum class Output {
    Captured,  // a file of the runner's own, read back into Spawned::out
    File,      // SpawnOptions::outputFile, created or emptied first
    Appended,  // SpawnOptions::outputFile, opened to append (`>> log`): it keeps what it holds
    Pipe,      // a pipe, read into Spawned::out while the program runs
    Full,      // kFullDevice, where every write fails for want of space
    Closed,    // no standard output at all (`>&-`)
};

// A device that is always full. Windows has none of its own: under Wine, drive Z: shows the
// Linux one; where it is missing, a run with Output::Full does not start.
#ifdef _WIN32
constexpr char kFullDevice[] = "Z:\\dev\\full";
#else
constexpr char kFullDevice[] = "/dev/full";
#endif

// A run that has not ended after this long is stuck, not slow: a run of seconds on an idle machine
// may take minutes under Wine or a sanitizer with other suites and builds beside it. The limit
// only tells a stuck program from a slow one; how fast a run is, the benchmark shows.
constexpr double kStuckAfterSeconds = 600;

struct SpawnOptions {
    std::string workingFolder;     // empty: the test's own
    std::vector<std::string> env;  // "NAME=value" entries set for the program only
    Output output = Output::Captured;
    std::string outputFile;  // for Output::File and Output::Appended
    std::string inputFile;   // Linux: where standard input comes from; empty: the test's own
    double timeLimit = 0;    // seconds; past it the program is killed (0: none)
    // Linux: bytes of address space the program may take; -1: none. (Windows would take a
    // job's memory limit, but Wine does not hold a program to one, so the tests have none.)
    long memoryLimit = -1;
    long fileSizeLimit = -1;  // Linux: bytes a written file may reach; past them a write fails
                              // with EFBIG, as on a full disk; -1: none
    int uid = -1;             // Linux: the user (and group) to run as, for root; -1: the test's
};

struct Spawned {
    bool started = false;   // false: the program could not be run (`error` says why)
    int status = -1;        // exit status; -1 when it did not exit by itself
    int signal = 0;         // Linux: the signal that ended it, if one did
    bool timedOut = false;  // killed at the time limit
    double seconds = 0;     // from the start to the end
    // Peak resident memory (Windows: the peak working set, read every few milliseconds while
    // the program runs, since Wine tells nothing once it has ended: the last moments escape it).
    long peakKb = 0;
    std::string out;  // standard output (Captured and Pipe), byte for byte
    std::string err;  // standard error, byte for byte
    std::string error;
};

// A started program, not yet waited for. A program never waited for is killed when its Running
// goes, so that no run outlives its test.
class Running {
  public:
    struct Process;  // what each system keeps of a started program
    struct Reaper {  // kills and waits for a program never waited for, then frees what it kept
        void operator()(Process* process) const;
    };
    explicit Running(std::unique_ptr<Process, Reaper> process) : m_process(std::move(process)) {}

    // Waits for the end (killing the program at the time limit) and gathers what it wrote. A
    // second call gives the same result.
    Spawned Wait();
#ifndef _WIN32
    // Sends a signal to the running program.
    void Signal(int signal) const;
#else
    // Ends the running program at once with that exit status (TerminateProcess), as `kill -9`
    // ends one on Linux.
    void Terminate(unsigned status) const;
#endif

  private:
    std::unique_ptr<Process, Reaper> m_process;
};

// `program` is a path (UTF-8 on Windows); `args` follow the program name.
Running Start(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options = {});

inline Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
                     const SpawnOptions& options = {}) {
    return Start(program, args, options).Wait();
}

// The command line of the build, found through MAPWELD_BUILD_DIR.
#ifdef _WIN32
constexpr char kCommandLineName[] = "mapweld-cli.exe";
#else
constexpr char kCommandLineName[] = "mapweld";
#endif
inline std::string CommandLineProgram() {
    const char* dir = std::getenv("MAPWELD_BUILD_DIR");
    return (std::filesystem::u8path(dir ? dir : ".") / kCommandLineName).u8string();
}

}  // namespace testutil
