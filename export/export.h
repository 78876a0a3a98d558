// Template expansion and writing of the module definition file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/output_encoding.h"
#include "model/module_def.h"
#include "platform/files.h"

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

// The module as it will be written, decided before its first byte: the template with the module
// name and folder filled, cut where the two lists go, and the exact size of the whole.
//
// The template's four placeholders are filled in the order module name, module folder,
// instrument list, drum-set list; each step replaces every occurrence and never meets its own
// insertions, while a later step scans the values inserted by earlier ones. A non-empty list
// begins with a tab and ends with a line feed, characters no placeholder holds, so the drum-set
// step can run over the template's pieces and inside the instrument list's names separately,
// with the same result as over the joined text; the lists themselves are never held whole.
class CModulePlan {
  public:
    // Plans the module; the plan reads `module` until it is written, which must not change it.
    // Its names are measured, and later written, converted between `pages`. False when the
    // module would pass `limit` bytes; `reason` then gives the cause.
    bool Make(std::string templateText, const CModuleDef& module, size_t limit, std::string& reason,
              const NameCodePages& pages = {});
    uint64_t Size() const { return m_size; }
    // Produces the module into the sink; false when the sink failed.
    bool Write(mapweld::ByteSink& sink) const;

  private:
    enum class Kind { Text, InstrumentList, DrumSetList };
    struct Piece {
        Kind kind;
        size_t offset, length;  // in m_text, for Text
    };
    void AddPieces(size_t offset, size_t length);

    const CModuleDef* m_module = nullptr;
    NameCodePages m_pages;
    std::string m_text;  // the template with the module name and folder filled
    std::vector<Piece> m_pieces;
    bool m_bDrumSetsInNames = false;  // names in the instrument list hold the drum-set placeholder
    uint64_t m_size = 0;
};

// The module name as the list steps meet it in the module: escaped, with every %MODULEFOLDER% in
// it filled with the escaped folder (the folder step runs first), so it may hold a list
// placeholder that the name as read does not.
std::string ModuleNameAsFilled(const CModuleDef& module);

// The module's names are text of code page `namesCodePage` (the code page the imd files were read
// in); they are converted to the encoding the template declares as they are written.
//
// Reads the template at `templatePath` and expands it into `sink`. Nothing is written when the
// outcome is TemplateUnreadable or TooLarge; WriteFailed when the sink failed (the sink knows why).
ExportResult ExportTo(const CModuleDef& module, int namesCodePage, const std::string& templatePath,
                      mapweld::ByteSink& sink, size_t limit = kMaxModuleBytes);

// What Export would find before writing its first byte, writing nothing: TemplateUnreadable or
// TooLarge as Export gives them, else Written with the template's encoding and the names that
// would be written with '?' for characters that encoding lacks. A front end asks before the user
// picks the output.
ExportResult CheckExport(const CModuleDef& module, int namesCodePage,
                         const std::string& templatePath, size_t limit = kMaxModuleBytes);

// Reads the template at `templatePath`, expands it and writes it to `outputPath`, produced
// straight into the file as it is expanded. With IfExists::Keep a file that is already there (or
// appears meanwhile) is left as it is and the outcome is DestinationNotOpened.
ExportResult Export(const CModuleDef& module, int namesCodePage, const std::string& templatePath,
                    const std::string& outputPath, size_t limit = kMaxModuleBytes,
                    mapweld::IfExists ifExists = mapweld::IfExists::Replace);
