#include "cli/run.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/report.h"
#include "convert/output_name.h"
#include "export/export.h"
#include "imd/imd_loader.h"
#include "imd/ini_file.h"
#include "model/module_def.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/template_path.h"
#include "res/messages.h"
#include "res/outcome_messages.h"

#ifndef MAPWELD_VERSION
#define MAPWELD_VERSION "unknown"
#endif

namespace cli {

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Error(const std::string& utf8) { WriteError("mapweld: " + utf8 + "\n"); }
void Warning(const std::string& utf8) { Error("warning: " + utf8); }

// A path or system text, shown in the terminal's encoding, with control characters (C0, DEL and
// C1) written as \xNN so that a file name cannot act on the terminal or forge a line. Names of
// the module are shown alike (ShownName).
std::string Shown(const std::string& systemText) {
    return EscapeControls(SystemToUtf8(systemText));
}

// The longest file name the system takes: 255 bytes on POSIX systems, 255 UTF-16 units on
// Windows.
constexpr size_t kMaxFileName = 255;

// The length of a file name (UTF-8) as the system counts it.
size_t SystemNameLength(std::string_view utf8) {
#ifdef _WIN32
    return mapweld::Utf16Length(utf8);
#else
    return Utf8ToSystem(std::string(utf8)).size();
#endif
}

// The warnings of a name that holds a list placeholder: the export fills it with the whole list,
// wherever it stands, and the module no longer reads as XML. The folder is filled in before the
// lists, also inside the module name, so `filled` (the name with the folder in it) can hold a
// placeholder that the name alone does not.
void WarnAboutPlaceholders(const char* what, const std::string& name, const std::string& filled,
                           int codePage) {
    for (const char* placeholder : {"%INSTRUMENTLIST%", "%DRUMSETLIST%"}) {
        const bool held = name.find(placeholder) != std::string::npos;
        if (!held && filled.find(placeholder) == std::string::npos) continue;
        Warning(std::string(what) + " \"" + ShownName(name, codePage) + "\" holds " + placeholder +
                (held ? "" : " once the folder is filled in") +
                ", which the export fills with the whole list: Velmar cannot read such a module");
    }
}

// A file given more than once is read and merged each time, as the wizard does with a list that
// holds it twice; the user hears of it.
void WarnAboutRepeatedFiles(const std::vector<std::string>& paths) {
    std::map<std::string, std::pair<std::string, int>> seen;  // one spelling of a file, times
    std::vector<std::string> order;
    for (const std::string& path : paths) {
        std::error_code ec;
        std::string key =
            std::filesystem::weakly_canonical(std::filesystem::u8path(path), ec).u8string();
        if (ec) key = path;
        auto [at, added] = seen.try_emplace(key, path, 0);
        if (added) order.push_back(key);
        ++at->second.second;
    }
    for (const std::string& key : order) {
        const auto& [path, times] = seen[key];
        if (times > 1) {
            Warning(Shown(path) + ": given " + std::to_string(times) +
                    " times, so its entries are read and merged " + std::to_string(times) +
                    " times");
        }
    }
}

std::string HelpText() {
    return UsageText() +
           "Converts imd files into one module definition file (XML) for Velmar.\n"
           "\n"
           "  --name NAME        module name (default: the Name in [IMD] of the first file that\n"
           "                     gives one)\n"
           "  --folder FOLDER    folder under which Velmar lists the module (default: none)\n"
           "  --template FILE    template (default: template.xml beside this program)\n"
           "  -o, --output FILE  output file, - for standard output (default: \"<module "
           "name>.xml\"\n"
           "                     in the current folder, never replaced without --force)\n"
           "  --force            replace an existing \"<module name>.xml\"\n"
           "  --codepage N       code page of imd files without a byte-order mark (default: "
           "932,\n"
           "                     Shift-JIS, on every system); without it, a file that is valid\n"
           "                     UTF-8 throughout is read as UTF-8; with it, every file without a\n"
           "                     mark is read in N as it is. Some that work: " +
           mapweld::CodePageList() +
           "\n"
           "                     The module is written in the encoding its template declares.\n"
           "  --explain          list every entry that was passed over and why, then a summary\n"
           "                     (the module written is the same)\n"
           "  -h, --help         show this help\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 written, 1 conversion failed, 2 bad usage.\n";
}

// Whether the module goes to standard output: "-", or a path that names it (/dev/stdout).
bool ToStandardOutput(const Options& options) {
    return options.hasOutput &&
           (options.output == "-" || mapweld::OwnDescriptorNamed(options.output) == 1);
}

int BadUsage(const std::string& utf8) {
    Error(utf8);
    WriteError(UsageText() + "Try 'mapweld --help' for more information.\n");
    return kExitUsage;
}

// An argument (--name, --folder) to the code page of the module. Characters the code page lacks
// become '?', which is worth a warning: the module would carry a name the user did not type.
std::string ArgumentToAnsi(const std::string& arg, const char* option, int codePage) {
    const std::string utf8 = SystemToUtf8(arg);
    std::string ansi = mapweld::UnicodeToAnsi(utf8, mapweld::UnicodeForm::Utf8, codePage);
    if (mapweld::AnsiToUtf8(ansi, codePage) != utf8) {
        Warning(std::string(option) + " \"" + EscapeControls(utf8) + "\": code page " +
                std::to_string(codePage) + " cannot hold every character; written as \"" +
                ShownName(ansi, codePage) + "\"");
    }
    return ansi;
}

std::string DescribeModule(const CModuleDef& module, int codePage) {
    return "module \"" + ShownName(module.m_strName, codePage) + "\", " +
           DescribeMaps(module.m_instMaps, "instrument map", "instrument maps") + ", " +
           DescribeMaps(module.m_drumMaps, "drum set map", "drum set maps");
}

// Anything at the path, a dangling symbolic link included.
bool PathTaken(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(std::filesystem::u8path(path), ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

// Whether two paths name one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), ec);
}

std::string WithReason(const std::string& path, const std::string& reason) {
    return reason.empty() ? Shown(path) : Shown(path) + ": " + Shown(reason);
}

// What is kept of an imd file given on the command line once the load has gone past it: its
// bytes were looked at for the warnings, then handed to the reader that the load asked its
// questions, and went with the reader.
struct Input {
    std::string path;
    bool readable = false;
    std::string error;        // the system's reason when it could not be read
    bool readAsUtf8 = false;  // valid UTF-8 without a byte-order mark, converted
    bool hasImdSection = false;
    bool named = false;  // a module name (Name in [IMD])
    LostLines lost;      // lines of a converted file with characters read as '?'
};

// The lines with characters read as '?' that are named one by one; the rest are counted.
constexpr size_t kLostLinesShown = 20;

// Reads the imd file of `input.path` and notes what the warnings need.
std::unique_ptr<CIniFile> ReadInput(Input& input, const mapweld::TextOptions& text) {
    std::string bytes;
    input.readable = mapweld::ReadWholeFile(input.path, bytes, input.error);
    if (!input.readable) bytes.clear();
    input.lost = LinesLostOnReading(bytes, text.detectUtf8, text.codePage, kLostLinesShown);
    // Built in place: a reader holds the whole parsed file and is not copied.
    std::unique_ptr<CIniFile> reader(
        new CIniFile(CIniFile::FromBytes(input.path, std::move(bytes), text)));
    input.readAsUtf8 = reader->Form() == mapweld::TextForm::UnmarkedUtf8;
    input.hasImdSection = reader->HasSection("IMD");
    input.named = !reader->GetString("IMD", "Name", "").empty();
    return reader;
}

// "U+00E9 é" for a character of a warning; a control character only by its number.
std::string ShownCharacter(char32_t c) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ? number
                                                : number + (" " + mapweld::CharacterToUtf8(c));
}

std::string ShownCharacters(const std::u32string& characters) {
    std::string shown;
    for (char32_t c : characters) {
        if (!shown.empty()) shown += ", ";
        shown += ShownCharacter(c);
    }
    return shown;
}

// Said of each file read as UTF-8 without a byte-order mark, on standard error and in --explain.
std::string ReadAsUtf8Line(const std::string& path) {
    return Shown(path) + ": read as UTF-8 (no byte-order mark, but valid UTF-8 throughout)";
}

void WarnAboutFile(const Input& input, bool loaded, int codePage) {
    if (!input.hasImdSection) {
        Warning(Shown(input.path) + ": no [IMD] section, so nothing is read from this file");
    } else if (loaded && !input.named) {
        // When no file names the module, the load failure says so.
        Warning(Shown(input.path) + ": no module name (Name in the [IMD] section)");
    }
    if (input.readAsUtf8) Error(ReadAsUtf8Line(input.path));
    // The names are kept in the code page of the load: what it lacks is lost on reading.
    const std::vector<LostLine>& lost = input.lost.first;
    for (size_t i = 0; i < lost.size(); ++i) {
        Warning(Shown(input.path) + ":" + std::to_string(lost[i].number) + ": \"" +
                ShownName(lost[i].text, mapweld::kUtf8CodePage) + "\": code page " +
                std::to_string(codePage) + " has no " + ShownCharacters(lost[i].characters) +
                ", read as '?'");
    }
    if (input.lost.count > lost.size()) {
        Warning(Shown(input.path) + ": " + std::to_string(input.lost.count - lost.size()) +
                " more lines hold characters code page " + std::to_string(codePage) +
                " has not, read as '?'");
    }
}

// The names that held characters the module's encoding lacks, each with the characters that
// became '?'. A file of many such names gets the first few and a count.
void WarnUnconvertible(const ExportResult& result, int codePage) {
    constexpr size_t kShown = 20;
    const std::vector<UnconvertibleName>& names = result.unconvertible;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        Warning(std::string(names[i].what) + " \"" + ShownName(names[i].name, codePage) +
                "\": " + result.encoding.Name() + " (the module's encoding) has no " +
                ShownCharacters(names[i].characters) + ", written as '?'");
    }
    if (names.size() > kShown) {
        Warning(std::to_string(names.size() - kShown) + " more names hold characters that " +
                result.encoding.Name() + " has not, written as '?'");
    }
}

// The fixed message of a failed export, then what failed (the template, or the destination) and
// why.
int ReportFailure(const ExportResult& result, const std::string& templatePath,
                  const std::string& destination) {
    if (result.outcome == ExportOutcome::Written) return kExitWritten;
    Error(msg::ForOutcome(result.outcome));
    const bool templateFailed = result.outcome == ExportOutcome::TemplateUnreadable;
    Error(WithReason(templateFailed ? templatePath : destination, result.reason));
    return kExitFailed;
}

int WriteToStandardOutput(const CModuleDef& module, const std::string& templatePath, int codePage) {
    ExportResult result;
    const auto produce = [&](mapweld::ByteSink& sink) {
        result = ExportTo(module, codePage, templatePath, sink);
        return result.outcome == ExportOutcome::Written;
    };
    std::string reason;
    switch (mapweld::WriteStandardOutput(produce, reason)) {
        case mapweld::WriteStatus::Written:
            break;
        case mapweld::WriteStatus::Abandoned:  // stopped by the template or the size: no byte out
            break;
        case mapweld::WriteStatus::OpenFailed:
        case mapweld::WriteStatus::WriteFailed:
            result.outcome = ExportOutcome::WriteFailed;
            result.reason = reason;
            break;
    }
    if (result.outcome != ExportOutcome::Written)
        return ReportFailure(result, templatePath, "standard output");
    WarnUnconvertible(result, codePage);
    // Standard output holds the module: the report goes to standard error.
    WriteError("wrote standard output: " + DescribeModule(module, codePage) + "\n");
    return kExitWritten;
}

std::string AlreadyExists(const std::string& path) {
    return Shown(path) + " already exists; --force replaces it, -o writes another file";
}

// `keep`: a file already at the path is not replaced. When the output is our own standard
// output, the report goes to standard error.
int WriteToFile(const CModuleDef& module, const std::string& templatePath,
                const std::string& outputPath, int codePage, bool keep, bool reportToError) {
    const ExportResult result = Export(module, codePage, templatePath, outputPath, kMaxModuleBytes,
                                       keep ? mapweld::IfExists::Keep : mapweld::IfExists::Replace);
    if (keep && result.outcome == ExportOutcome::DestinationNotOpened && PathTaken(outputPath)) {
        // Another program made the file after the first look.
        Error(AlreadyExists(outputPath));
        return kExitFailed;
    }
    if (result.outcome != ExportOutcome::Written)
        return ReportFailure(result, templatePath, outputPath);
    WarnUnconvertible(result, codePage);
    const std::string line =
        "wrote " + Shown(outputPath) + ": " + DescribeModule(module, codePage) + "\n";
    reportToError ? WriteError(line) : WriteOutput(line);
    return kExitWritten;
}

// ---- the steps of a run ----

// What the arguments ask for instead of a conversion: the help, the version, or a correction.
int AnswerInstead(ParseStatus status, const std::string& error) {
    switch (status) {
        case ParseStatus::Help:
            WriteOutput(HelpText());
            return kExitWritten;
        case ParseStatus::Version:
            WriteOutput("mapweld " MAPWELD_VERSION "\n");
            return kExitWritten;
        case ParseStatus::BadUsage:
            return BadUsage(Shown(error));
        case ParseStatus::NoFiles:
            return BadUsage(msg::kNoImdFiles);
        case ParseStatus::EmptyName:
            return BadUsage(msg::kEnterModuleName);
        case ParseStatus::Run:  // a conversion: not answered here
            break;
    }
    return kExitUsage;
}

// A --name of nothing but blanks is refused as an empty one is: Velmar would list a module
// without a name.
bool NameGiven(const Options& options) {
    if (!options.hasName ||
        !mapweld::IsBlankName(SystemToUtf8(options.name), mapweld::kUtf8CodePage))
        return true;
    Error(msg::kBlankModuleName);
    BadUsage("--name \"" + Shown(options.name) + "\" holds only blanks");
    return false;
}

// How the imd files are read: in Shift-JIS with unmarked UTF-8 recognised, or, when --codepage
// names a code page (0: none named), every unmarked file in it as it is. False, the usage
// refused, for a code page they cannot be read in.
bool UseCodePage(int codePage, mapweld::TextOptions& text) {
    text = mapweld::TextOptions();
    if (codePage == 0) return true;
    if (!mapweld::CodePageUsable(codePage)) {
        BadUsage("--codepage " + std::to_string(codePage) +
                 ": imd files cannot be read in this code page (it is not one this program and "
                 "system convert, or not a superset of ASCII); code pages that work: " +
                 mapweld::CodePageList());
        return false;
    }
    text.codePage = codePage;
    text.detectUtf8 = false;
    return true;
}

// The imd files as read and merged, with what the loader said of their entries.
struct Loaded {
    explicit Loaded(bool explain) : log(explain) {}
    std::vector<Input> inputs;
    CLoadLog log;
    std::unique_ptr<CModuleDef> module;
    bool loaded = false;  // some file gave a module name
};

// Reads and merges the imd files, one at a time: a file's text goes before the next is read, and
// once the module passes the size limit no more is read, so memory follows the limit and the
// largest file, not the number of files. False, said why, when input that multiplies stopped the
// load before it ate the machine.
bool Load(const std::vector<std::string>& paths, const mapweld::TextOptions& text, Loaded& load) {
    WarnAboutRepeatedFiles(paths);
    load.inputs.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) load.inputs[i].path = paths[i];
    std::unique_ptr<CIniFile> current;
    const auto open = [&](size_t i) -> const CIniFile& {
        current.reset();
        current = ReadInput(load.inputs[i], text);
        return *current;
    };
    std::string tooLarge;
    load.loaded = LoadImdFiles(paths.size(), open, load.module, &load.log, &tooLarge);
    current.reset();
    if (tooLarge.empty()) return true;
    Error(msg::kTooLarge);
    Error(Shown(tooLarge));
    return false;
}

// The --explain list: the files read as UTF-8, every entry passed over and why, and a summary.
// When standard output holds the module, the list goes with the other reports.
void Explain(const Loaded& load, int codePage, bool toError) {
    int filesRead = 0;
    for (const Input& input : load.inputs) filesRead += input.readable ? 1 : 0;
    std::string text;
    for (const Input& input : load.inputs) {
        if (input.readAsUtf8) text += ReadAsUtf8Line(input.path) + "\n";
    }
    for (const Reported& entry : load.log.Explained()) {
        text += ExplainLine(entry, Shown(entry.file), codePage) + "\n";
    }
    text += SummaryLine(filesRead, static_cast<int>(load.inputs.size()), *load.module,
                        load.log.PassedOver()) +
            "\n";
    toError ? WriteError(text) : WriteOutput(text);
}

// Tells what the load could not use and warns of, then the --explain list if asked. False,
// said why, when no file gave a module or a file could not be read: the user named it, and a
// module without its maps is not the one asked for. (The wizard goes on without such a file.)
bool Report(const Options& options, const Loaded& load, int codePage) {
    bool anyUnreadable = false;
    for (const Input& input : load.inputs) anyUnreadable = anyUnreadable || !input.readable;
    if (!load.loaded || anyUnreadable) Error(msg::kLoadFailed);
    for (const Input& input : load.inputs) {
        if (input.readable) {
            WarnAboutFile(input, load.loaded, codePage);
        } else {
            Error(WithReason(input.path, input.error));
        }
    }
    for (const Reported& entry : load.log.Unsendable()) {
        Warning(UnsendableWarning(entry, Shown(entry.file), codePage));
    }
    if (options.explain) Explain(load, codePage, ToStandardOutput(options));
    if (load.loaded && !anyUnreadable) return true;
    if (!anyUnreadable) Error("no file gives a module name (Name in the [IMD] section)");
    return false;
}

// A module that took its name from a file fails when that name is nothing but blanks, with the
// file named: the load takes the name of the first file that gives one.
bool NameLoaded(const Loaded& load, int codePage) {
    if (!mapweld::IsBlankName(load.module->m_strName, codePage)) return true;
    Error(msg::kBlankModuleName);
    for (const Input& input : load.inputs) {
        if (!input.named) continue;
        Error(Shown(input.path) +
              ": the module name (Name in the [IMD] section) holds only blanks; --name gives "
              "another");
        break;
    }
    return false;
}

// The warnings of the names the module will carry.
void WarnAboutNames(const CModuleDef& module, int codePage) {
    for (const std::string& warning : NameWarnings(module, codePage)) Warning(warning);
    WarnAboutPlaceholders("module name", module.m_strName, ModuleNameAsFilled(module), codePage);
    WarnAboutPlaceholders("folder", module.m_strFolder, module.m_strFolder, codePage);
}

// The template beside the program (or where an installed program keeps it). False, said why,
// when the program's own folder cannot be found: a template.xml of the current folder is not
// taken in its place.
bool FindTemplate(std::string& path) {
    std::string reason;
    if (mapweld::FindDefaultTemplatePath(path, reason)) return true;
    Error(msg::kTemplateUnreadable);
    Error(std::string(mapweld::kTemplateFileName) +
          ": the folder of this program, where it is looked for, cannot be found (" +
          Shown(reason) + "); --template names the template");
    return false;
}

// Where the module goes.
struct Output {
    bool standardOutput = false;  // -o -
    std::string path;             // otherwise the file
    bool keep = false;            // a file already at the path is not replaced
    bool reportToError = false;   // the path is our own standard output: reports go elsewhere
};

// The output: -o, or "<module name>.xml" in the current folder, which only --force replaces.
// False, said why, when the module may not be written there.
bool ChooseOutput(const Options& options, const CModuleDef& module, const std::string& templatePath,
                  int codePage, Output& output) {
    output.standardOutput = options.hasOutput && options.output == "-";
    if (output.standardOutput) return true;
    output.path = options.output;
    output.keep = !options.hasOutput && !options.force;
    output.reportToError = ToStandardOutput(options);
    if (!options.hasOutput) {
        const std::string fileName = Utf8ToSystem(
            mapweld::ModuleFileName(module.m_strName, codePage, kMaxFileName, SystemNameLength));
        output.path = mapweld::JoinPath(".", fileName);
        if (output.keep && PathTaken(output.path)) {
            Error(AlreadyExists(output.path));
            return false;
        }
    }
    // Replacing a file that the conversion reads would lose it: an imd file or the template.
    const char* readHere = SameFile(output.path, templatePath) ? "it is the template" : nullptr;
    for (const std::string& input : options.files) {
        if (SameFile(output.path, input)) readHere = "it is one of the imd files";
    }
    if (!readHere) return true;
    Error(msg::kDestinationNotOpened);
    Error(WithReason(output.path, readHere));
    return false;
}

int Write(const CModuleDef& module, const std::string& templatePath, const Output& output,
          int codePage) {
    if (output.standardOutput) return WriteToStandardOutput(module, templatePath, codePage);
    return WriteToFile(module, templatePath, output.path, codePage, output.keep,
                       output.reportToError);
}

}  // namespace

int Run(const std::vector<std::string>& args) {
    InitConsole();
    Options options;
    std::string error;
    const ParseStatus status = ParseArgs(args, options, error);
    if (status != ParseStatus::Run) return AnswerInstead(status, error);
    if (!NameGiven(options)) return kExitUsage;
    mapweld::TextOptions text;
    if (!UseCodePage(options.codePage, text)) return kExitUsage;
    const int codePage = text.codePage;
    // The names as the module will carry them, said before the load when they lose characters.
    const std::string name =
        options.hasName ? ArgumentToAnsi(options.name, "--name", codePage) : std::string();
    const std::string folder = ArgumentToAnsi(options.folder, "--folder", codePage);

    Loaded load(options.explain);
    if (!Load(options.files, text, load) || !Report(options, load, codePage)) return kExitFailed;
    if (!options.hasName && !NameLoaded(load, codePage)) return kExitFailed;
    CModuleDef& module = *load.module;
    if (options.hasName) module.m_strName = name;
    module.m_strFolder = folder;
    WarnAboutNames(module, codePage);

    std::string templatePath = options.templatePath;
    if (templatePath.empty() && !FindTemplate(templatePath)) return kExitFailed;
    Output output;
    if (!ChooseOutput(options, module, templatePath, codePage, output)) return kExitFailed;
    return Write(module, templatePath, output, codePage);
}

}  // namespace cli
