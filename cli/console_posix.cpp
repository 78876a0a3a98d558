// The terminal on POSIX systems: the locale's charset, converted with iconv.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/iconv_posix.h"

namespace cli {

namespace {

// Empty: the terminal takes UTF-8 and nothing is converted.
std::string g_charset;

bool IsUtf8OrAscii(const std::string& charset) {
    const std::string name = mapweld::ToUpperAscii(charset);
    // A plain ASCII locale (the "C" locale) could show none of the Japanese messages, so it is
    // taken as UTF-8, the encoding of nearly every terminal today.
    return name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII" ||
           name == "US-ASCII" || name == "646";
}

// Converts with iconv; a byte sequence that does not convert becomes '?'. Text is returned
// unchanged when the system cannot convert between the two.
std::string Convert(const std::string& text, const char* from, const char* to) {
    if (text.empty()) return text;
    mapweld::Iconv iconv(to, from);
    if (!iconv.Ok()) return text;
    return iconv.ConvertSkipping(text);
}

void Write(FILE* stream, const std::string& utf8) {
    const std::string text = g_charset.empty() ? utf8 : Convert(utf8, "UTF-8", g_charset.c_str());
    WriteBytes(stream, text);
}

// Only what is safe in a signal handler: the named temporary file goes, a fixed line is written.
void OnStopSignal(int signal) {
    mapweld::RemovePendingTemporaryFile();
    const char* text = signal == SIGINT    ? "\nmapweld: interrupted (SIGINT)\n"
                       : signal == SIGTERM ? "mapweld: terminated (SIGTERM)\n"
                                           : "mapweld: hung up (SIGHUP)\n";
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
    _exit(1);
}

}  // namespace

void InitConsole() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    g_charset.clear();
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const std::string charset = nl_langinfo(CODESET);
        if (!charset.empty() && !IsUtf8OrAscii(charset)) g_charset = charset;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

std::string SystemToUtf8(const std::string& text) {
    return g_charset.empty() ? text : Convert(text, g_charset.c_str(), "UTF-8");
}

size_t SystemNameLength(std::string_view utf8) { return Utf8ToSystem(std::string(utf8)).size(); }

std::string Utf8ToSystem(const std::string& text) {
    return g_charset.empty() ? text : Convert(text, "UTF-8", g_charset.c_str());
}

void PrepareProcess() {
    for (int fd = 0; fd <= 2; ++fd) {
        // open() takes the lowest free descriptor: the closed one. Read-only, so that writing to
        // it fails as writing to a closed descriptor does.
        if (::fcntl(fd, F_GETFD) == -1) (void)::open("/dev/null", O_RDONLY);
    }
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller ignores (nohup, a background job) stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void WriteError(const std::string& utf8) { Write(stderr, utf8); }
void WriteOutput(const std::string& utf8) { Write(stdout, utf8); }

}  // namespace cli
