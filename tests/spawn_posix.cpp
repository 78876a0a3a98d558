/*
 * Runs a program with fork and exec and later gathers its exit status, time, peak memory and
 * output. Start opens the descriptors, forks, and blocks on a close-on-exec pipe until the child
 * has either begun the program or reported the step that failed. The Process it fills passes to
 * the returned Running. WaitFor, reached through Wait or the Reaper, then waits for the end,
 * empties any output pipe, and reads back and removes the capture files. The shared `waited` flag
 * makes this happen once, and Start sets it too when nothing was started.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "spawn.h"
#include "test_util.h"

namespace testutil {

using Clock = std::chrono::steady_clock;

struct Running::Process {
    pid_t pid = -1;
    SpawnOptions options;
    // An empty path means there is no such file to read back or unlink; outPath is filled only for
    // Output::Captured.
    std::string outPath, errPath;  // the capture files
    // The runner's end of the output pipe; -1 without a pipe and again once it is closed.
    int pipeRead = -1;
    Clock::time_point start;
    bool waited = false;
    Spawned result;
};

namespace {

// A new file in the temporary folder, open for writing; its path goes to `path`.
int CaptureFile(const char* what, std::string& path) {
    std::string name = std::string("/tmp/mapweld-spawn-") + what + "-XXXXXX";
    // mkostemp replaces the X's inside `name` itself, so the path is copied only after the call.
    // On failure `path` stays empty.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) path = name;
    return fd;
}

std::string ReadAndRemove(const std::string& path) {
    std::string bytes = ReadBytes(path);
    unlink(path.c_str());
    return bytes;
}

// Where standard output goes, opened as the program will have it; -1 for none.
int OpenOutput(const SpawnOptions& options, Running::Process& process) {
    switch (options.output) {
        case Output::Captured:
            return CaptureFile("out", process.outPath);
        case Output::File:
            return open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        case Output::Appended:
            return open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                        0644);
        case Output::Pipe: {
            int ends[2];
            // Neither end may survive an exec: a program holding a stray write end would keep the
            // reader from ever seeing the end of the output. The child gets its standard output
            // through dup2, whose copy does not carry the close-on-exec flag.
            if (pipe2(ends, O_CLOEXEC) != 0) return -1;
            process.pipeRead = ends[0];
            return ends[1];
        }
        case Output::Full:
            return open(kFullDevice, O_WRONLY | O_CLOEXEC);
        case Output::Closed:
            break;
    }
    return -1;
}

// In the child, between fork and exec: the step that failed, or nullptr.
const char* SetUpChild(const SpawnOptions& options, int outFd, int errFd) {
    if (dup2(errFd, STDERR_FILENO) < 0) return "standard error";
    if (options.output == Output::Closed) {
        close(STDOUT_FILENO);
    } else if (dup2(outFd, STDOUT_FILENO) < 0) {
        return "standard output";
    }
    if (!options.inputFile.empty()) {
        const int in = open(options.inputFile.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0) return "standard input";
        // If the runner had no standard input, open may return descriptor 0 itself. dup2 then
        // changes nothing, and closing it would leave the program without its input.
        if (in != STDIN_FILENO) close(in);
    }
    // This comes after the input file is opened, so a relative inputFile is found from the test's
    // folder, while a relative program path is resolved from the new one.
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0)
        return options.workingFolder.c_str();
    // putenv keeps the pointer rather than a copy; the strings belong to the options, which stay
    // alive until exec. Only the child's environment changes.
    for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
    if (options.memoryLimit >= 0) {
        const rlimit memory = {static_cast<rlim_t>(options.memoryLimit),
                               static_cast<rlim_t>(options.memoryLimit)};
        if (setrlimit(RLIMIT_AS, &memory) != 0) return "memory limit";
    }
    if (options.fileSizeLimit >= 0) {
        // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
        signal(SIGXFSZ, SIG_IGN);
        // The limit covers regular files the program writes, its captured output and standard
        // error included. An ignored signal stays ignored across exec, which is why it can be set
        // here.
        const rlimit size = {static_cast<rlim_t>(options.fileSizeLimit),
                             static_cast<rlim_t>(options.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) return "file size limit";
    }
    // Groups go first and the user last: once setuid has given up root, the other two calls would
    // be refused. Input file and folder were already opened with the test's own rights.
    if (options.uid >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.uid)) != 0 ||
         setuid(static_cast<uid_t>(options.uid)) != 0))
        return "user";
    return nullptr;
}

// Reads what the pipe holds, waiting up to `ms` for something to come; false once it is closed.
bool ReadPipe(int fd, std::string& into, int ms) {
    pollfd ready = {fd, POLLIN, 0};
    // A timeout or an interrupted poll counts as "nothing yet". A closed write end also wakes
    // poll, and read then returns 0, which is how the end is told.
    if (poll(&ready, 1, ms) <= 0) return true;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<size_t>(n));
    return n != 0;
}

}  // namespace

Running Start(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options) {
    std::unique_ptr<Running::Process, Running::Reaper> process(new Running::Process);
    process->options = options;
    Spawned& result = process->result;
    const int errFd = CaptureFile("err", process->errPath);
    const int outFd = OpenOutput(options, *process);
    // A child that cannot run the program reports errno and the failed step here; exec closes it.
    int report[2] = {-1, -1};
    // OpenOutput returns -1 both for a failure and for Output::Closed, so only the option tells
    // the two apart.
    if (errFd < 0 || (outFd < 0 && options.output != Output::Closed) ||
        pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::string("cannot set up the run: ") + std::strerror(errno);
    } else {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // The child starts as a copy of this process, and its peak memory counts that copy:
        // freed memory goes back first. Buffered output would be written twice.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        std::fflush(nullptr);
        process->start = Clock::now();
        process->pid = fork();
        if (process->pid == 0) {
            const char* failed = SetUpChild(options, outFd, errFd);
            if (failed == nullptr) {
                execv(program.c_str(), argv.data());
                failed = program.c_str();
            }
            const int code = errno;
            if (write(report[1], &code, sizeof code) == sizeof code)
                (void)!write(report[1], failed, std::strlen(failed));
            // _exit skips the exit handlers and stream buffers copied from the runner, which
            // belong to the parent.
            _exit(127);
        }
        // The parent's write end must go before the read below; otherwise a successful exec would
        // never show as end of file and the read would hang.
        close(report[1]);
        if (process->pid < 0) {
            result.error = std::string("fork failed: ") + std::strerror(errno);
        } else {
            int code = 0;
            // Zero bytes mean exec closed the pipe and the program is running; a whole int is the
            // errno of the failed step, followed by its name.
            if (read(report[0], &code, sizeof code) == sizeof code) {
                char step[4096];
                const ssize_t n = read(report[0], step, sizeof step);
                result.error = "cannot run " + program + ": " +
                               std::string(step, static_cast<size_t>(n > 0 ? n : 0)) + ": " +
                               std::strerror(code);
                // The failed child has to be reaped here, since nobody waits for it later.
                while (waitpid(process->pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            } else {
                result.started = true;
            }
        }
        close(report[0]);
    }
    // With Output::Pipe this is the runner's write end; kept open, it would stop ReadPipe from
    // ever reporting the close.
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    if (!result.started) {
        if (process->pipeRead >= 0) close(process->pipeRead);
        process->pipeRead = -1;
        if (!process->outPath.empty()) unlink(process->outPath.c_str());
        if (!process->errPath.empty()) unlink(process->errPath.c_str());
        // Keeps WaitFor and the Reaper away from the pid, which may still be -1: kill with -1
        // signals every process it is allowed to reach.
        process->waited = true;
    }
    return Running(std::move(process));
}

void Running::Signal(int signal) const {
    if (m_process->result.started) kill(m_process->pid, signal);
}

namespace {

Spawned WaitFor(Running::Process& process) {
    Spawned& result = process.result;
    if (process.waited) return result;
    process.waited = true;
    const double limit = process.options.timeLimit;
    // Blocking is the cheapest wait; a time limit or a pipe to empty needs a watch instead.
    const bool watch = limit > 0 || process.pipeRead >= 0;
    int wstatus = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(process.pid, &wstatus, watch ? WNOHANG : 0, &usage);
        if (done == process.pid || (done < 0 && errno != EINTR)) break;
        const std::chrono::duration<double> elapsed = Clock::now() - process.start;
        if (limit > 0 && elapsed.count() > limit) {
            result.timedOut = true;
            kill(process.pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is short; it also collects the
            // status and memory use. Such a run ends with signal 9, status -1 and timedOut set.
            while (wait4(process.pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
            }
            break;
        }
        if (process.pipeRead >= 0 && !ReadPipe(process.pipeRead, result.out, 5)) {
            close(process.pipeRead);
            process.pipeRead = -1;
        } else if (process.pipeRead < 0 && watch) {
            poll(nullptr, 0, 5);
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - process.start).count();
    result.peakKb = usage.ru_maxrss;
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    // The program may have written between the last ReadPipe and its end, so what the pipe still
    // holds is read here.
    if (process.pipeRead >= 0) {
        char buffer[65536];
        for (ssize_t n; (n = read(process.pipeRead, buffer, sizeof buffer)) > 0;)
            result.out.append(buffer, static_cast<size_t>(n));
        close(process.pipeRead);
        process.pipeRead = -1;
    }
    // For Output::Pipe outPath is empty, and the text gathered in result.out is left alone.
    if (!process.outPath.empty()) result.out = ReadAndRemove(process.outPath);
    result.err = ReadAndRemove(process.errPath);
    return result;
}

}  // namespace

Spawned Running::Wait() { return WaitFor(*m_process); }

void Running::Reaper::operator()(Process* process) const {
    if (!process->waited) {
        kill(process->pid, SIGKILL);
        // Reaps the killed child, closes the pipe and removes the capture files; the result is
        // dropped.
        WaitFor(*process);
    }
    delete process;
}

}  // namespace testutil
