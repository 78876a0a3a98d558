#include "platform/template_path.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace mapweld {

std::string DefaultTemplatePath() {
    const std::string folder = ExecutableFolder();
    const std::string beside = JoinPath(folder, kTemplateFileName);
#ifdef MAPWELD_DATA_FROM_BIN
    // An installed program keeps its template in the installation's data folder, found from the
    // program's own folder (bin/../share/mapweld); a template beside the program still wins.
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec)) {
        const std::string installed =
            JoinPath(JoinPath(folder, MAPWELD_DATA_FROM_BIN), kTemplateFileName);
        if (std::filesystem::exists(installed, ec)) return installed;
    }
#endif
    return beside;  // also where a missing template is reported
}

}  // namespace mapweld
