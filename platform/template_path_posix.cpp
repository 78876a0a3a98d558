// The executable's folder on Linux: the target of /proc/self/exe.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files_system.h"
#include "platform/template_path.h"

namespace mapweld {

bool FindExecutableFolder(std::string& folder, std::string& reason) {
    constexpr char kLink[] = "/proc/self/exe";
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink(kLink, buffer.data(), buffer.size());
        if (n < 0) {
            reason = std::string(kLink) + ": " + SystemReason(errno);
            return false;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(n));
            const size_t slash = path.rfind('/');
            // The kernel gives an absolute path; anything else names no folder.
            if (slash == std::string::npos) {
                reason = std::string(kLink) + ": not an absolute path";
                return false;
            }
            folder = slash == 0 ? "/" : path.substr(0, slash);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace mapweld
