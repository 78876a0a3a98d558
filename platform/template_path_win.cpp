// The executable's folder on Windows: the module file name of the process.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/files_system.h"
#include "platform/template_path.h"
#include "platform/wide_win.h"

namespace mapweld {

bool FindExecutableFolder(std::string& folder, std::string& reason) {
    // The path may be longer than MAX_PATH: grow the buffer until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            reason = "GetModuleFileNameW: " + SystemReason(GetLastError());
            return false;
        }
        if (n < buffer.size()) {
            const std::wstring path(buffer.data(), n);
            const size_t separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos) {
                reason = "GetModuleFileNameW: not an absolute path";
                return false;
            }
            folder = WideToUtf8(path.substr(0, separator));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace mapweld
