// A Velmar module file read back into the model: its name, its folder, its instrument maps and
// its drum-set maps, from a file this program wrote or one written by hand. The file is parsed
// by the XML parser in the encoding its declaration names (our own files are Shift_JIS); the
// names come out in UTF-8. What the model has no place for (the other parts of the file, the
// optional attributes, entries whose numbers are out of range) is left alone and listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/module_view.h"
#include "model/module_def.h"

namespace mapweld {

// A module file is told by its root element.
constexpr char kModuleRoot[] = "ModuleData";

// Something of the file that the module read back does not hold.
struct LeftAlone {
    enum class Kind {
        Element,        // `name`: an element the maps have no place for, with all it holds
        Attribute,      // `name` of the element `element`: an attribute the model does not keep
        Text,           // text inside `element`, where the format has none
        ProgramNumber,  // `value`: a PC whose number is not 1 to 128, with its banks
        EmptyProgram,   // `value`: a PC without banks, which a module cannot hold
        BankSelect,     // `name` (MSB or LSB) = `value`: not 0 to 255, the bank with its keys
        KeyNumber,      // `value`: a Tone whose key is not 0 to 127
    };
    Kind kind;
    std::string element;
    std::string name;
    std::string value;  // as written in the file (UTF-8)
    uint64_t line = 0;
    uint64_t column = 0;
};

enum class ModuleFileOutcome {
    Read,
    NotModule,   // no XML document whose root is ModuleData: another kind of file
    Unreadable,  // the file could not be read: `reason`
    Malformed,   // a module file that is not well-formed XML, or in an encoding that cannot be
                 // read: `reason` says what and where (line and column)
};

struct ModuleFile {
    ModuleFileOutcome outcome = ModuleFileOutcome::NotModule;
    std::string reason;
    std::unique_ptr<CModuleDef> module;  // with Read: names in UTF-8
    ProgramNames programNames;           // the programs named otherwise than their first bank
    std::vector<LeftAlone> leftAlone;    // in the file's order
};

// Reads the file at `path` (a file the program may read as it reads imd files) as a module file.
ModuleFile ReadModuleFile(const std::string& path);
// The same for a document held in memory.
ModuleFile ReadModuleFileBytes(std::string_view bytes);

}  // namespace mapweld
