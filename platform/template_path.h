// Where the program finds template.xml.
#pragma once

#include <string>

namespace mapweld {

// The template name looked for beside the executable.
constexpr const char kTemplateFileName[] = "template.xml";

// The folder of the running executable (no trailing separator). False, with the system's reason,
// when the system does not tell it (on Linux, /proc/self/exe cannot be read: no /proc, or a path
// longer than the system gives back).
bool FindExecutableFolder(std::string& folder, std::string& reason);

// The path of template.xml beside the running executable; for an installed program on POSIX
// systems, where none lies beside it, the one in the installation's share/mapweld folder. False,
// with the reason, when the executable's folder cannot be found: no other folder stands in for it.
bool FindDefaultTemplatePath(std::string& path, std::string& reason);

// The same, with template.xml in the current folder when the executable's folder cannot be found
// (the wizard, where Windows always tells it).
std::string DefaultTemplatePath();

}  // namespace mapweld
