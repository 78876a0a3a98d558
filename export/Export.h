// Template expansion and writing of the module definition file.
#pragma once

#include <string>

#include "export/OutputEncoding.h"
#include "model/ModuleDef.h"

enum class ExportOutcome {
    Written,
    TemplateUnreadable,    // missing, unreadable or empty template: nothing was written
    DestinationNotOpened,  // the output could not be opened: nothing was written
    WriteFailed,           // writing failed: the previous file, if any, is unchanged
    TooLarge,              // the module would pass the size limit: nothing was written
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Written;
    std::string reason;  // the system's explanation of a failure, if it gave one
    // The encoding the template declares, which the module is written in.
    OutputEncoding encoding;
    // The names that held characters that encoding lacks, written with '?' in their place.
    std::vector<UnconvertibleName> unconvertible;
};

// The template name looked for beside the executable.
constexpr const char kTemplateFileName[] = "template.xml";

// The template's text with its four placeholders filled, in the order module name, module folder,
// instrument list, drum-set list; each step replaces every occurrence and never meets its own
// insertions, while a later step scans the values inserted by earlier ones.
std::string ExpandTemplate(std::string text, const CModuleDef& module);

// The largest module file the export makes. Real modules take a few MB; the limit only stops a
// name that holds a list placeholder from copying a list into it without end.
constexpr size_t kMaxModuleBytes = size_t(1) << 30;

// ExpandTemplate that gives up, returning false with `text` unspecified, before the result
// would pass `limit` bytes.
bool ExpandTemplateWithin(std::string& text, const CModuleDef& module, size_t limit);

// Reads the template at `templatePath` and expands it into `text`, in the encoding the template
// declares: names are converted into it from the code page they were read in (AnsiCodePage). The
// outcome is Written when `text` holds the module, else TemplateUnreadable (also for a template
// that declares an encoding this program cannot write) or TooLarge with the reason.
ExportResult ReadAndExpandTemplate(const CModuleDef& module, const std::string& templatePath,
                                   std::string& text, size_t limit = kMaxModuleBytes);

// Reads the template at `templatePath`, expands it and writes it to `outputPath`.
ExportResult Export(const CModuleDef& module, const std::string& templatePath,
                    const std::string& outputPath, size_t limit = kMaxModuleBytes);

// The path of template.xml beside the running executable; for an installed program on POSIX
// systems, where none lies beside it, the one in the installation's share/mapweld folder.
std::string DefaultTemplatePath();
