#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/wide_win.h"
#include "spawn.h"
#include "test_util.h"

namespace testutil {

using Clock = std::chrono::steady_clock;

struct Running::Process {
    HANDLE process = nullptr;
    HANDLE pipeRead = nullptr;
    SpawnOptions options;
    std::wstring outPath, errPath;  // the capture files
    Clock::time_point start;
    bool waited = false;
    Spawned result;
};

namespace {

// One argument quoted so that the program's start-up code splits it back unchanged: backslashes
// count only before a double quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The handles the program inherits; the runner's copies are closed once it has started.
HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CaptureFile(std::wstring& path) {
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"mwc", 0, name);
    path = name;
    return OpenInheritable(path, GENERIC_WRITE, CREATE_ALWAYS);
}

std::string ReadAndRemove(const std::wstring& path) {
    std::string bytes = ReadBytes(mapweld::WideToUtf8(path));
    DeleteFileW(path.c_str());
    return bytes;
}

// Where standard output goes, opened as the program will have it; nullptr for none.
HANDLE OpenOutput(const SpawnOptions& options, Running::Process& process) {
    const std::wstring file = mapweld::Utf8ToWide(options.outputFile);
    switch (options.output) {
        case Output::Captured:
            return CaptureFile(process.outPath);
        case Output::File:
            return OpenInheritable(file, GENERIC_WRITE, CREATE_ALWAYS);
        case Output::Appended:
            return OpenInheritable(file, FILE_APPEND_DATA, OPEN_ALWAYS);
        case Output::Pipe: {
            SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
            HANDLE write = nullptr;
            if (!CreatePipe(&process.pipeRead, &write, &sa, 0)) return INVALID_HANDLE_VALUE;
            SetHandleInformation(process.pipeRead, HANDLE_FLAG_INHERIT, 0);
            return write;
        }
        case Output::Full:
            return OpenInheritable(mapweld::Utf8ToWide(kFullDevice), GENERIC_WRITE, OPEN_EXISTING);
        case Output::Closed:
            break;
    }
    return nullptr;
}

// Reads what the pipe holds now; false once it is closed.
bool ReadPipe(HANDLE pipe, std::string& into) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    while (available > 0) {
        char buffer[65536];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                      nullptr) ||
            got == 0)
            return false;
        into.append(buffer, got);
        available -= got;
    }
    return true;
}

// Sets the variables in this process for the program to inherit; the destructor puts them back.
class Environment {
  public:
    explicit Environment(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) {
            const size_t equals = entry.find('=');
            const std::wstring name = mapweld::Utf8ToWide(entry.substr(0, equals));
            std::wstring previous(32767, L'\0');
            const DWORD length = GetEnvironmentVariableW(name.c_str(), previous.data(), 32767);
            previous.resize(length);
            m_saved.emplace_back(name, previous);
            SetEnvironmentVariableW(name.c_str(),
                                    mapweld::Utf8ToWide(entry.substr(equals + 1)).c_str());
        }
    }
    ~Environment() {
        for (const auto& [name, value] : m_saved)
            SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }

  private:
    std::vector<std::pair<std::wstring, std::wstring>> m_saved;
};

}  // namespace

Running Start(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options) {
    std::unique_ptr<Running::Process, Running::Reaper> process(new Running::Process);
    process->options = options;
    Spawned& result = process->result;
    HANDLE err = CaptureFile(process->errPath);
    HANDLE out = OpenOutput(options, *process);

    std::wstring line;
    AppendQuoted(line, mapweld::Utf8ToWide(program));
    for (const std::string& arg : args) {
        line += L' ';
        AppendQuoted(line, mapweld::Utf8ToWide(arg));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started = {};
    const std::wstring folder = mapweld::Utf8ToWide(options.workingFolder);
    const bool ready = err != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                       (out != nullptr || options.output == Output::Closed);
    process->start = Clock::now();
    if (ready) {
        const Environment environment(options.env);
        // Under Wine, now and then on a busy machine, a new process fails in Wine's own start-up,
        // before anything of the program runs, and CreateProcess gives ERROR_INTERNAL_ERROR
        // (no program of ours gives it). The program is then started again, a few times at
        // most, and the test says so.
        for (int attempt = 1;; ++attempt) {
            result.started =
                CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &started);
            if (result.started || GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) break;
            std::fprintf(stderr, "spawn: %s did not start (error %lu), starting it again\n",
                         program.c_str(), static_cast<unsigned long>(ERROR_INTERNAL_ERROR));
        }
    }
    if (result.started) {
        CloseHandle(started.hThread);
        process->process = started.hProcess;
    } else {
        result.error = "cannot run " + program + " (error " + std::to_string(GetLastError()) + ")";
    }
    if (out != nullptr && out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (!result.started) {
        process->waited = true;
        if (process->pipeRead != nullptr) CloseHandle(process->pipeRead);
        process->pipeRead = nullptr;
        if (!process->outPath.empty()) DeleteFileW(process->outPath.c_str());
        DeleteFileW(process->errPath.c_str());
    }
    return Running(std::move(process));
}

namespace {

// The program's peak working set so far, in KB, or 0 when the system does not say. The system
// keeps the peak itself, so a reading misses only what came after it; Wine tells it only while
// the program runs, and says 0 once it has ended.
long PeakKb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

Spawned WaitFor(Running::Process& process) {
    Spawned& result = process.result;
    if (process.waited) return result;
    process.waited = true;
    const double limit = process.options.timeLimit;
    for (;;) {
        // A pipe is emptied as it fills, so that the program never waits on it. The peak memory
        // is read often, so that little of the end of the run escapes it.
        const DWORD slice = process.pipeRead != nullptr ? 5 : 10;
        const bool ended = WaitForSingleObject(process.process, slice) == WAIT_OBJECT_0;
        result.peakKb = (std::max)(result.peakKb, PeakKb(process.process));
        if (process.pipeRead != nullptr && !ReadPipe(process.pipeRead, result.out)) {
            CloseHandle(process.pipeRead);
            process.pipeRead = nullptr;
        }
        if (ended) break;
        const std::chrono::duration<double> elapsed = Clock::now() - process.start;
        if (limit > 0 && elapsed.count() > limit) {
            result.timedOut = true;
            TerminateProcess(process.process, 1);
            WaitForSingleObject(process.process, INFINITE);
            break;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - process.start).count();
    DWORD code = 0;
    GetExitCodeProcess(process.process, &code);
    CloseHandle(process.process);
    if (!result.timedOut) result.status = static_cast<int>(code);
    if (process.pipeRead != nullptr) {
        ReadPipe(process.pipeRead, result.out);  // what is left: the program has ended
        CloseHandle(process.pipeRead);
        process.pipeRead = nullptr;
    }
    if (!process.outPath.empty()) result.out = ReadAndRemove(process.outPath);
    result.err = ReadAndRemove(process.errPath);
    return result;
}

}  // namespace

Spawned Running::Wait() { return WaitFor(*m_process); }

void Running::Terminate(unsigned status) const {
    if (!m_process->waited) TerminateProcess(m_process->process, status);
}

void Running::Reaper::operator()(Process* process) const {
    if (!process->waited) {
        TerminateProcess(process->process, 1);
        WaitFor(*process);
    }
    delete process;
}

}  // namespace testutil
