#include "platform/template_path.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace mapweld {

bool FindDefaultTemplatePath(std::string& path, std::string& reason) {
    std::string folder;
    if (!FindExecutableFolder(folder, reason)) return false;
    const std::string beside = JoinPath(folder, kTemplateFileName);
    path = beside;  // also where a missing template is reported
#ifdef MAPWELD_DATA_FROM_BIN
    // An installed program keeps its template in the installation's data folder, found from the
    // program's own folder (bin/../share/mapweld); a template beside the program still wins.
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec)) {
        const std::string installed =
            JoinPath(JoinPath(folder, MAPWELD_DATA_FROM_BIN), kTemplateFileName);
        if (std::filesystem::exists(installed, ec)) path = installed;
    }
#endif
    return true;
}

std::string DefaultTemplatePath() {
    std::string path, reason;
    return FindDefaultTemplatePath(path, reason) ? path : JoinPath(".", kTemplateFileName);
}

}  // namespace mapweld
