// The command line's options, read from the arguments as the program received them, and the
// file name a module is written to when no output is given.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Options {
    std::vector<std::string> files;  // imd files, in the order given
    bool hasName = false;
    std::string name;  // as given, in the terminal's encoding
    std::string folder;
    std::string templatePath;  // empty: template.xml beside the executable
    bool hasOutput = false;
    std::string output;  // "-": standard output
    bool force = false;
    int codePage = 0;      // 0: the system's
    bool explain = false;  // list the entries the load passed over, and why
};

enum class ParseStatus {
    Run,
    Help,
    Version,
    BadUsage,   // `error` says what is wrong
    NoFiles,    // no imd file given
    EmptyName,  // --name with an empty name, refused as the wizard refuses it
};

// Reads the arguments that follow the program name. A later option of the same kind replaces an
// earlier one; "--" ends the options. --help and --version win over everything else, including
// mistakes in other arguments.
ParseStatus ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage line and the option list printed by --help.
std::string UsageText();

// "<module name>.xml" with every byte that cannot stand in a file name on Windows or POSIX (the
// path separators, : * ? " < > | and control characters) replaced by '_'. Double-byte characters
// of the code page are kept whole, so a trail byte 0x5C or 0x7C is not taken for \ or |. A
// name that Windows reserves for a device (CON, NUL, COM1, ...) gets a '_' appended, and the
// names "." and ".." become "_" and "__". The name is in the code page; so is the result.
std::string DefaultOutputName(const std::string& moduleName, int codePage);

}  // namespace cli
