// The part of the terminal access that is the same everywhere.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/console.h"

namespace cli {

bool WriteOutputBytes(std::string_view bytes, std::string& reason) {
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (std::fflush(stdout) != 0 || written != bytes.size()) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace cli
