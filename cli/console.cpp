// The part of the terminal access that is the same everywhere.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <new>
#include <stdexcept>

#include "cli/console.h"

namespace cli {

namespace {
int g_outputError = 0;  // the first error writing standard output
}  // namespace

// Zero means no failure so far, so an error without a code is stored as EIO; otherwise it would go
// unnoticed.
void NoteOutputFailed(int error) {
    if (g_outputError == 0) g_outputError = error != 0 ? error : EIO;
}

void WriteBytes(FILE* stream, const std::string& bytes) {
    // Cleared so that a stale code from an earlier call isn't reported as the reason.
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // The flush stands first in the condition so that it runs even after a short write. Failures
    // on other streams are dropped.
    if ((std::fflush(stream) != 0 || written != bytes.size()) && stream == stdout)
        NoteOutputFailed(errno);
}

bool OutputFailed(std::string& reason) {
    errno = 0;
    // Flushes what is still buffered, so that a late failure is noted before the answer is given.
    if (std::fflush(stdout) != 0) NoteOutputFailed(errno);
    if (g_outputError == 0) return false;
    reason = std::strerror(g_outputError);
    return true;
}

int RunGuarded(const std::function<int()>& work) {
    int status = 1;
    try {
        status = work();
    } catch (const std::bad_alloc&) {
        // Nothing here may need memory.
        std::fputs(
            "mapweld: out of memory: the conversion needs more memory than the system "
            "gives it\n",
            stderr);
        // Returns at once, skipping the output check below, which builds strings.
        return 1;
    } catch (const std::exception& e) {
        std::fputs("mapweld: internal error: ", stderr);
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
        return 1;
    } catch (...) {
        std::fputs("mapweld: internal error: an unknown exception\n", stderr);
        return 1;
    }
    std::string reason;
    if (OutputFailed(reason)) {
        WriteError("mapweld: standard output: " + reason + "\n");
        // A nonzero status from the work itself is kept.
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace cli
