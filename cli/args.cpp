/*
 * Turns the argument vector into an Options and a ParseStatus in a single pass. ParseArgs hands
 * each argument to an ArgumentReader, which looks the option up in kOptions and either applies it
 * at once or asks for the following argument as its value. A mistake does not stop the pass: the
 * first message stays in the caller's error string, and Status weighs it against --help and
 * --version once every argument is read. TakeValue and MissValue rely on what TakesNextAsValue
 * left behind, so they may only follow a call of it that returned true.
 */
#include "cli/args.h"

namespace cli {

namespace {

enum class Takes { Nothing, Value };

enum class OptionId {
    Name,
    Folder,
    Template,
    Output,
    Force,
    CodePage,
    Help,
    Version,
    Explain,
    List,
    Instrument,
};

struct OptionInfo {
    OptionId id;
    const char* longName;  // without the leading "--"
    char shortName;        // 0: none
    Takes takes;
};

// The takes column alone decides whether a value is demanded or refused. A new option needs a row
// here and a case in Apply.
constexpr OptionInfo kOptions[] = {
    {OptionId::Name, "name", 0, Takes::Value},
    {OptionId::Folder, "folder", 0, Takes::Value},
    {OptionId::Template, "template", 0, Takes::Value},
    {OptionId::Output, "output", 'o', Takes::Value},
    {OptionId::Force, "force", 0, Takes::Nothing},
    {OptionId::CodePage, "codepage", 0, Takes::Value},
    {OptionId::Help, "help", 'h', Takes::Nothing},
    {OptionId::Version, "version", 0, Takes::Nothing},
    {OptionId::Explain, "explain", 0, Takes::Nothing},
    {OptionId::List, "list", 0, Takes::Nothing},
    {OptionId::Instrument, "instrument", 0, Takes::Value},
};

// Matches whole names only, so "--temp" is not taken for "--template". Null means unknown, which
// the caller turns into a message.
const OptionInfo* FindLong(const std::string& name) {
    for (const OptionInfo& option : kOptions) {
        if (name == option.longName) return &option;
    }
    return nullptr;
}

const OptionInfo* FindShort(char name) {
    for (const OptionInfo& option : kOptions) {
        // Rows without a short form hold 0, so 0 must never count as a match.
        if (option.shortName != 0 && option.shortName == name) return &option;
    }
    return nullptr;
}

// A code page number: decimal digits only, 1 to 65535.
bool ParseCodePage(const std::string& text, int& codePage) {
    // Five digits make at most 99999, so the sum below cannot overflow an int. Leading zeros count
    // towards the length: "00932" gives 932, "000932" is refused.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    // Written only on success; a refused text leaves the caller's earlier number in place.
    codePage = value;
    return true;
}

// Reads the arguments one at a time, an option's value possibly from the argument after it.
class ArgumentReader {
  public:
    ArgumentReader(Options& options, std::string& error) : m_options(options), m_error(error) {
        // Text left over from the caller would otherwise be kept by Fail as the first mistake and
        // make Status answer BadUsage.
        m_error.clear();
    }

    // Takes one argument; true when the option it names wants the next argument as its value.
    bool TakesNextAsValue(const std::string& arg) {
        m_pending = nullptr;
        // After "--" even "-o" is a file name. An empty argument also lands here, which keeps
        // arg[0] and the arg[1] in Split within bounds.
        if (m_optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_options.files.push_back(arg);  // "-" alone is a file name too
            return false;
        }
        if (arg == "--") {
            m_optionsEnded = true;
            return false;
        }
        bool hasInlineValue = false;
        std::string value;
        const OptionInfo* option = Split(arg, hasInlineValue, value);
        if (!option) {
            Fail("unknown option " + m_shown);
        } else if (option->takes == Takes::Nothing && hasInlineValue) {
            Fail(m_shown + " takes no value");
        } else if (option->takes == Takes::Value && !hasInlineValue) {
            // The next argument is then taken whatever it looks like: "--name --force" sets the
            // name to "--force" and leaves force off.
            m_pending = option;
            return true;
        } else {
            Apply(option->id, value);
        }
        return false;
    }

    // The value of the option that TakesNextAsValue asked for, or its absence at the end.
    void TakeValue(const std::string& value) { Apply(m_pending->id, value); }
    void MissValue() { Fail(m_shown + " needs a value"); }

    // The order is the precedence: help, then version, then the first mistake, then a missing
    // file. An empty name is reported only when all else is in order.
    ParseStatus Status() const {
        if (m_help) return ParseStatus::Help;
        if (m_version) return ParseStatus::Version;
        if (!m_error.empty()) return ParseStatus::BadUsage;
        if (m_options.files.empty()) return ParseStatus::NoFiles;
        if (m_options.hasName && m_options.name.empty()) return ParseStatus::EmptyName;
        return ParseStatus::Run;
    }

  private:
    // The option an argument names ("--name=X", "-oX" with the value given in it), and the
    // option as the user wrote it, for messages.
    const OptionInfo* Split(const std::string& arg, bool& hasInlineValue, std::string& value) {
        // Short options cannot be bundled: "-ofile" is -o with the value "file", and "-hx" is -h
        // with a value, which is refused. An equals sign is not cut off here, so "-o=x" gives
        // "=x".
        if (arg[1] != '-') {
            m_shown = arg.substr(0, 2);
            hasInlineValue = arg.size() > 2;
            if (hasInlineValue) value = arg.substr(2);
            return FindShort(arg[1]);
        }
        // The first equals sign splits: in "--output=a=b" it is at 8, so the name is the 6
        // characters from 2, "output", and the value is "a=b".
        const size_t equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        m_shown = "--" + name;
        hasInlineValue = equals != std::string::npos;
        if (hasInlineValue) value = arg.substr(equals + 1);
        return FindLong(name);
    }

    // Flags arrive with an empty value, which their cases ignore. A value that draws a message may
    // still be stored; the recorded mistake keeps Status from returning Run.
    void Apply(OptionId id, const std::string& value) {
        switch (id) {
            case OptionId::Name:
                // Kept apart from the text so that Status can tell "--name=" from no --name at
                // all.
                m_options.hasName = true;
                m_options.name = value;
                break;
            case OptionId::Folder:
                m_options.folder = value;
                break;
            case OptionId::Template:
                if (value.empty()) Fail("--template needs a file name");
                m_options.templatePath = value;
                break;
            case OptionId::Output:
                // Shows -o or --output, whichever was typed. It still holds when the value came
                // from the next argument, as Split has not run again since.
                if (value.empty()) Fail(m_shown + " needs a file name (or - for standard output)");
                m_options.hasOutput = true;
                m_options.output = value;
                break;
            case OptionId::Force:
                m_options.force = true;
                break;
            case OptionId::CodePage:
                if (!ParseCodePage(value, m_options.codePage))
                    Fail("--codepage needs a code page number (1 to 65535), not \"" + value + "\"");
                break;
            case OptionId::Help:
                m_help = true;
                break;
            case OptionId::Version:
                m_version = true;
                break;
            case OptionId::Explain:
                m_options.explain = true;
                break;
            case OptionId::List:
                m_options.list = true;
                break;
            case OptionId::Instrument:
                // Every one given counts: a definition is chosen by any of them.
                if (value.empty()) Fail("--instrument needs the name of an instrument definition");
                m_options.instruments.push_back(value);
                break;
        }
    }

    // The first mistake is the one reported.
    void Fail(const std::string& text) {
        if (m_error.empty()) m_error = text;
    }

    // Both references belong to the caller and must outlive the reader.
    Options& m_options;
    std::string& m_error;
    bool m_optionsEnded = false;
    bool m_help = false;
    bool m_version = false;
    std::string m_shown;                    // the last option read, as the user wrote it
    const OptionInfo* m_pending = nullptr;  // the option whose value is the next argument
};

}  // namespace

ParseStatus ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error) {
    ArgumentReader reader(options, error);
    for (size_t i = 0; i < args.size(); ++i) {
        if (reader.TakesNextAsValue(args[i])) {
            if (i + 1 < args.size()) {
                // The increment consumes the value, so the loop does not read it again as an
                // option or a file.
                reader.TakeValue(args[++i]);
            } else {
                reader.MissValue();
            }
        }
    }
    return reader.Status();
}

// Written by hand, not built from kOptions, so a change to the table has to be repeated here.
std::string UsageText() {
    return "usage: mapweld [--name NAME] [--folder FOLDER] [--template FILE] [-o OUTPUT] "
           "[--force]\n"
           "               [--codepage N] [--explain] [--list] [--instrument NAME]... FILE...\n";
}

}  // namespace cli
