#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "spawn.h"

namespace testutil {

namespace {

std::string ReadAndRemove(const std::string& path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unlink(path.c_str());
    return bytes;
}

}  // namespace

Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options) {
    Spawned result;
    char outTemplate[] = "/tmp/mapweld-spawn-out-XXXXXX";
    char errTemplate[] = "/tmp/mapweld-spawn-err-XXXXXX";
    const int outFd = options.outputFile.empty() ? mkstemp(outTemplate)
                                                 : open(options.outputFile.c_str(), O_WRONLY);
    const int errFd = mkstemp(errTemplate);
    if (outFd < 0 || errFd < 0) {
        result.error = std::string("cannot make capture files: ") + std::strerror(errno);
        return result;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        if (options.noOutput) close(STDOUT_FILENO);
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
        for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    if (pid < 0) {
        result.error = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (options.outputFile.empty()) result.out = ReadAndRemove(outTemplate);
    result.err = ReadAndRemove(errTemplate);
    result.started = !(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 127);
    if (!result.started) result.error = "cannot run " + program;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

}  // namespace testutil
