#include "cli/args.h"

#include <cstring>

#include "platform/codepage.h"

namespace cli {

namespace {

enum class Takes { Nothing, Value };

struct OptionInfo {
    const char* longName;  // without the leading "--"
    char shortName;        // 0: none
    Takes takes;
};

constexpr OptionInfo kOptions[] = {
    {"name", 0, Takes::Value},     {"folder", 0, Takes::Value},    {"template", 0, Takes::Value},
    {"output", 'o', Takes::Value}, {"force", 0, Takes::Nothing},   {"codepage", 0, Takes::Value},
    {"help", 'h', Takes::Nothing}, {"version", 0, Takes::Nothing}, {"explain", 0, Takes::Nothing},
};

const OptionInfo* FindLong(const std::string& name) {
    for (const OptionInfo& option : kOptions) {
        if (name == option.longName) return &option;
    }
    return nullptr;
}

const OptionInfo* FindShort(char name) {
    for (const OptionInfo& option : kOptions) {
        if (option.shortName != 0 && option.shortName == name) return &option;
    }
    return nullptr;
}

// A code page number: decimal digits only, 1 to 65535.
bool ParseCodePage(const std::string& text, int& codePage) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    codePage = value;
    return true;
}

bool IsReservedDeviceName(const std::string& stem) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::string upper;
    for (char c : stem) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* device : kDevices) {
        if (upper == device) return true;
    }
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

ParseStatus ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error) {
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    error.clear();
    auto fail = [&error](const std::string& text) {
        if (error.empty()) error = text;  // the first mistake is the one reported
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" alone is a file name too
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        const OptionInfo* option = nullptr;
        std::string shown;  // the option as the user wrote it, for messages
        bool hasInlineValue = false;
        std::string value;
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            shown = "--" + name;
            option = FindLong(name);
            if (equals != std::string::npos) {
                hasInlineValue = true;
                value = arg.substr(equals + 1);
            }
        } else {
            shown = arg.substr(0, 2);
            option = FindShort(arg[1]);
            if (arg.size() > 2) {
                hasInlineValue = true;
                value = arg.substr(2);
            }
        }
        if (!option) {
            fail("unknown option " + shown);
            continue;
        }
        if (option->takes == Takes::Nothing) {
            if (hasInlineValue) {
                fail(shown + " takes no value");
                continue;
            }
        } else if (!hasInlineValue) {
            if (i + 1 == args.size()) {
                fail(shown + " needs a value");
                continue;
            }
            value = args[++i];
        }

        const std::string longName = option->longName;
        if (longName == "name") {
            options.hasName = true;
            options.name = value;
        } else if (longName == "folder") {
            options.folder = value;
        } else if (longName == "template") {
            if (value.empty()) fail("--template needs a file name");
            options.templatePath = value;
        } else if (longName == "output") {
            if (value.empty()) fail(shown + " needs a file name (or - for standard output)");
            options.hasOutput = true;
            options.output = value;
        } else if (longName == "force") {
            options.force = true;
        } else if (longName == "codepage") {
            if (!ParseCodePage(value, options.codePage)) {
                fail("--codepage needs a code page number (1 to 65535), not \"" + value + "\"");
            }
        } else if (longName == "explain") {
            options.explain = true;
        } else if (longName == "help") {
            help = true;
        } else if (longName == "version") {
            version = true;
        }
    }

    if (help) return ParseStatus::Help;
    if (version) return ParseStatus::Version;
    if (!error.empty()) return ParseStatus::BadUsage;
    if (options.files.empty()) return ParseStatus::NoFiles;
    if (options.hasName && options.name.empty()) return ParseStatus::EmptyName;
    return ParseStatus::Run;
}

std::string UsageText() {
    return "usage: mapweld [--name NAME] [--folder FOLDER] [--template FILE] [-o OUTPUT] "
           "[--force]\n"
           "               [--codepage N] [--explain] IMD_FILE...\n";
}

std::string DefaultOutputName(const std::string& moduleName, int codePage) {
    static const char kForbidden[] = "\\/:*?\"<>|";
    std::string out;
    out.reserve(moduleName.size() + 5);
    for (size_t i = 0; i < moduleName.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(moduleName[i]);
        if (mapweld::IsLeadByte(codePage, c) && i + 1 < moduleName.size()) {
            out += moduleName[i];
            out += moduleName[++i];
        } else if (c < 0x20 || std::strchr(kForbidden, c) != nullptr) {
            out += '_';
        } else {
            out += static_cast<char>(c);
        }
    }
    // "." and ".." name folders: "..xml" and "...xml" would be hidden files.
    if (out == "." || out == "..") out.assign(out.size(), '_');
    // Windows opens the device for a reserved name whatever follows its first dot ("NUL.xml",
    // "CON.v2.xml"), also with blanks before the dot.
    size_t stemEnd = out.find('.');
    if (stemEnd == std::string::npos) stemEnd = out.size();
    size_t stemLength = stemEnd;
    while (stemLength > 0 && out[stemLength - 1] == ' ') --stemLength;
    if (IsReservedDeviceName(out.substr(0, stemLength))) out.insert(stemEnd, "_");
    return out + ".xml";
}

}  // namespace cli
