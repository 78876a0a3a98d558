// The command line's options, read from the arguments as the program received them.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Options {
    std::vector<std::string> files;  // imd, .ins and MIDNAM files, in the order given
    bool hasName = false;
    std::string name;  // as given, in the terminal's encoding
    std::string folder;
    std::string templatePath;  // empty: template.xml beside the executable
    bool hasOutput = false;
    std::string output;  // "-": standard output
    bool force = false;
    int codePage = 0;      // 0: the system's
    bool explain = false;  // list the entries the load passed over, and why
    bool list = false;     // list the definitions of each file, and write nothing
    // The definitions of .ins and MIDNAM files to convert, by exact name, in the terminal's
    // encoding; none: every one.
    std::vector<std::string> instruments;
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
// earlier one (--instrument adds to the earlier ones); "--" ends the options. --help and
// --version win over everything else, including mistakes in other arguments.
ParseStatus ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage line and the option list printed by --help.
std::string UsageText();

}  // namespace cli
