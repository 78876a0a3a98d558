// The console on Windows: lines go to a console through the wide-character API and to a
// redirected stream as UTF-8 with CR LF line ends; paths are UTF-8 already (main_win.cpp).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console.h"
#include "convert/output_name.h"
#include "platform/wide_win.h"

namespace cli {

namespace {

void Write(DWORD handleId, FILE* stream, const std::string& utf8) {
    HANDLE handle = GetStdHandle(handleId);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = mapweld::Utf8ToWide(utf8);
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) &&
            stream == stdout)
            NoteOutputFailed(EIO);
        return;
    }
    std::string text;
    text.reserve(utf8.size() + 8);
    for (char c : utf8) {
        if (c == '\n') text += '\r';
        text += c;
    }
    WriteBytes(stream, text);
}

// Runs on a thread of its own: the temporary file is deleted with its handle as the process
// ends.
BOOL WINAPI OnConsoleStop(DWORD event) {
    const char* text = event == CTRL_C_EVENT ? "\r\nmapweld: interrupted (Ctrl+C)\r\n"
                                             : "\r\nmapweld: stopped\r\n";
    DWORD written = 0;
    ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
                &written, nullptr);
    ExitProcess(1);
}

}  // namespace

void InitConsole() {
    // The module is written to standard output byte for byte; our own lines bring their CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void PrepareProcess() { SetConsoleCtrlHandler(OnConsoleStop, TRUE); }

// Arguments and paths are UTF-8 already, and so are the reasons the core gives.
std::string SystemToUtf8(const std::string& text) { return text; }
std::string Utf8ToSystem(const std::string& text) { return text; }

size_t SystemNameLength(std::string_view utf8) { return mapweld::Utf16Length(utf8); }

void WriteError(const std::string& utf8) { Write(STD_ERROR_HANDLE, stderr, utf8); }
void WriteOutput(const std::string& utf8) { Write(STD_OUTPUT_HANDLE, stdout, utf8); }

}  // namespace cli
