// Template expansion and writing of the module definition file.
#pragma once

#include <string>

#include "model/ModuleDef.h"

enum class ExportOutcome {
    Written,
    TemplateUnreadable,    // missing, unreadable or empty template: nothing was written
    DestinationNotOpened,  // the output could not be opened: nothing was written
    WriteFailed,           // writing failed: the previous file, if any, is unchanged
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Written;
    std::string reason;  // the system's explanation of a failure, if it gave one
};

// The template name looked for beside the executable.
constexpr const char kTemplateFileName[] = "template.xml";

// The template's text with its four placeholders filled, in the order module name, module folder,
// instrument list, drum-set list; each step replaces every occurrence and never meets its own
// insertions, while a later step scans the values inserted by earlier ones.
std::string ExpandTemplate(std::string text, const CModuleDef& module);

// Reads the template at `templatePath`, expands it and writes it to `outputPath`.
ExportResult Export(const CModuleDef& module, const std::string& templatePath,
                    const std::string& outputPath);

// The path of template.xml beside the running executable; for an installed program on POSIX
// systems, where none lies beside it, the one in the installation's share/mapweld folder.
std::string DefaultTemplatePath();
