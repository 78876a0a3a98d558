// What the command line needs of the system it runs on: the encoding of its arguments and of
// the terminal, and the two standard streams. console_posix.cpp and console_win.cpp implement it.
//
// Three encodings meet here. Our own texts (res/messages.h and the command line's lines) are
// UTF-8. Names in the module are in the ANSI code page. Paths are kept as the core takes them:
// the bytes of the arguments on POSIX (the locale's charset), UTF-8 on Windows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace cli {

// Reads the terminal's encoding from the environment (POSIX: the locale's charset, read without
// leaving the locale switched, so the core keeps its byte-wise behaviour) and makes the standard
// streams binary where the system distinguishes (Windows).
void InitConsole();

// System text (an argument, a path as the core takes it, the system's reason for a failure) to
// UTF-8, and back. Bytes that do not convert become '?'.
std::string SystemToUtf8(const std::string& text);
std::string Utf8ToSystem(const std::string& text);

// The longest file name the system takes: 255 bytes on POSIX systems, 255 UTF-16 units on
// Windows; and the length of a file name (UTF-8) as the system counts it.
constexpr size_t kMaxFileName = 255;
size_t SystemNameLength(std::string_view utf8);

// Writes UTF-8 text, whole lines, to standard error or standard output in the terminal's
// encoding. On a Windows console through the wide-character API; redirected on Windows as UTF-8
// with CR LF line ends. A failure to write standard output is remembered for OutputFailed.
void WriteError(const std::string& utf8);
void WriteOutput(const std::string& utf8);

// Writes text already in the terminal's encoding to standard error or standard output as it is,
// noting a failure to write standard output (console_posix.cpp and console_win.cpp write by it).
void WriteBytes(FILE* stream, const std::string& bytes);

// Whether some text could not be written to standard output (full, closed, a pipe whose reader
// is gone); `reason` is the system's explanation of the first failure.
bool OutputFailed(std::string& reason);
void NoteOutputFailed(int error);

// Prepares the process before anything runs: the standard descriptors that are closed are held
// by a descriptor that cannot be written (so that no file the program opens takes their place
// and a closed standard output is seen as one), a reader that goes away is a write error rather
// than a signal, and a stop by SIGINT, SIGTERM or SIGHUP removes any named temporary file and
// ends with status 1 and a message. On Windows the same for Ctrl+C and Ctrl+Break.
void PrepareProcess();

// Runs the command's work, turning any exception that escapes it into status 1 and a message,
// and a failure to write standard output into status 1 and a message.
int RunGuarded(const std::function<int()>& work);

}  // namespace cli
