#include <windows.h>

#include <string>
#include <utility>

#include "platform/wide_win.h"
#include "spawn.h"

namespace testutil {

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

std::wstring TempFile() {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"mwc", 0, path);
    return path;
}

HANDLE OpenInheritable(const std::wstring& path, DWORD disposition) {
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadAndRemove(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
            bytes.append(buffer, got);
        }
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
    return bytes;
}

}  // namespace

Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
              const SpawnOptions& options) {
    Spawned result;
    const std::wstring outPath =
        options.outputFile.empty() ? TempFile() : mapweld::Utf8ToWide(options.outputFile);
    const std::wstring errPath = TempFile();
    HANDLE out =
        OpenInheritable(outPath, options.outputFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING);
    HANDLE err = OpenInheritable(errPath, CREATE_ALWAYS);

    std::wstring line;
    AppendQuoted(line, mapweld::Utf8ToWide(program));
    for (const std::string& arg : args) {
        line += L' ';
        AppendQuoted(line, mapweld::Utf8ToWide(arg));
    }

    // The variables are set in this process for the child to inherit, and put back afterwards.
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    for (const std::string& entry : options.env) {
        const size_t equals = entry.find('=');
        const std::wstring name = mapweld::Utf8ToWide(entry.substr(0, equals));
        wchar_t previous[32767];
        const DWORD length = GetEnvironmentVariableW(name.c_str(), previous, 32767);
        saved.emplace_back(name, length > 0 ? std::wstring(previous, length) : std::wstring());
        SetEnvironmentVariableW(name.c_str(),
                                mapweld::Utf8ToWide(entry.substr(equals + 1)).c_str());
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = options.noOutput ? nullptr : out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    const std::wstring folder = mapweld::Utf8ToWide(options.workingFolder);
    const BOOL created =
        out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    for (const auto& [name, value] : saved) {
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (created) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        result.started = true;
        result.status = static_cast<int>(code);
    } else {
        result.error = "cannot run " + program + " (error " + std::to_string(GetLastError()) + ")";
    }
    if (options.outputFile.empty()) result.out = ReadAndRemove(outPath);
    result.err = ReadAndRemove(errPath);
    return result;
}

}  // namespace testutil
