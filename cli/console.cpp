// The part of the terminal access that is the same everywhere.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/console.h"

namespace cli {

bool StandardOutputSink::Write(std::string_view bytes) {
    if (m_error != 0) return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        m_error = errno != 0 ? errno : EIO;
    return m_error == 0;
}

bool StandardOutputSink::Finish(std::string& reason) {
    errno = 0;
    if (m_error == 0 && std::fflush(stdout) != 0) m_error = errno != 0 ? errno : EIO;
    if (m_error != 0) reason = std::strerror(m_error);
    return m_error == 0;
}

}  // namespace cli
