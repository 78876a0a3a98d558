// Where the program finds template.xml.
#pragma once

#include <string>

namespace mapweld {

// The template name looked for beside the executable.
constexpr const char kTemplateFileName[] = "template.xml";

// The path of template.xml beside the running executable; for an installed program on POSIX
// systems, where none lies beside it, the one in the installation's share/mapweld folder.
std::string DefaultTemplatePath();

}  // namespace mapweld
