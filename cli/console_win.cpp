// The console on Windows: arguments come as UTF-16 and become UTF-8 paths; lines go to a console
// through the wide-character API and to a redirected stream as UTF-8 with CR LF line ends.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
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
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string text;
    text.reserve(utf8.size() + 8);
    for (char c : utf8) {
        if (c == '\n') text += '\r';
        text += c;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void InitConsole() {
    // The module is written to standard output byte for byte; our own lines bring their CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// Arguments and paths are UTF-8 already, and so are the reasons the core gives.
std::string SystemToUtf8(const std::string& text) { return text; }
std::string Utf8ToSystem(const std::string& text) { return text; }

void WriteError(const std::string& utf8) { Write(STD_ERROR_HANDLE, stderr, utf8); }
void WriteOutput(const std::string& utf8) { Write(STD_OUTPUT_HANDLE, stdout, utf8); }

}  // namespace cli

// Built with -municode: the arguments arrive as UTF-16, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(mapweld::WideToUtf8(argv[i]));
    return cli::Run(args);
}
