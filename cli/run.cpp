#include "cli/run.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/report.h"
#include "export/Export.h"
#include "imd/ImdLoader.h"
#include "imd/IniFile.h"
#include "model/ModuleDef.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "res/messages.h"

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

// A path or system text, shown in the terminal's encoding.
std::string Shown(const std::string& systemText) { return SystemToUtf8(systemText); }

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
        Warning(std::string(option) + " \"" + utf8 + "\": code page " + std::to_string(codePage) +
                " cannot hold every character; written as \"" +
                mapweld::AnsiToUtf8(ansi, codePage) + "\"");
    }
    return ansi;
}

std::string DescribeModule(const CModuleDef& module, int codePage) {
    return "module \"" + mapweld::AnsiToUtf8(module.m_strName, codePage) + "\", " +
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

// One imd file given on the command line, read once: its bytes are looked at for the warnings,
// then handed to the reader that the load asks its questions.
struct Input {
    std::string path;
    bool readable = false;
    std::string error;                // the system's reason when it could not be read
    bool readAsUtf8 = false;          // valid UTF-8 without a byte-order mark, converted
    std::vector<LostLine> lostLines;  // lines of a converted file with characters read as '?'
    std::unique_ptr<CIniFile> reader;
};

std::vector<Input> ReadInputs(const std::vector<std::string>& paths) {
    std::vector<Input> inputs;
    for (const std::string& path : paths) {
        Input input;
        input.path = path;
        std::string bytes;
        input.readable = mapweld::ReadWholeFile(path, bytes, input.error);
        if (!input.readable) bytes.clear();
        input.lostLines =
            LinesLostOnReading(bytes, !mapweld::CodePageNamed(), mapweld::AnsiCodePage());
        // Built in place: a reader holds the whole parsed file and is not copied.
        input.reader.reset(new CIniFile(CIniFile::FromBytes(path, std::move(bytes))));
        input.readAsUtf8 = input.reader->Form() == mapweld::TextForm::UnmarkedUtf8;
        inputs.push_back(std::move(input));
    }
    return inputs;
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
    const CIniFile& ini = *input.reader;
    if (!ini.HasSection("IMD")) {
        Warning(Shown(input.path) + ": no [IMD] section, so nothing is read from this file");
    } else if (loaded && ini.GetString("IMD", "Name", "").empty()) {
        // When no file names the module, the load failure says so.
        Warning(Shown(input.path) + ": no module name (Name in the [IMD] section)");
    }
    if (input.readAsUtf8) Error(ReadAsUtf8Line(input.path));
    // The names are kept in the code page of the load: what it lacks is lost on reading.
    constexpr size_t kShown = 20;
    const std::vector<LostLine>& lost = input.lostLines;
    for (size_t i = 0; i < lost.size() && i < kShown; ++i) {
        Warning(Shown(input.path) + ":" + std::to_string(lost[i].number) + ": \"" +
                ShownName(lost[i].text, mapweld::kUtf8CodePage) + "\": code page " +
                std::to_string(codePage) + " has no " + ShownCharacters(lost[i].characters) +
                ", read as '?'");
    }
    if (lost.size() > kShown) {
        Warning(Shown(input.path) + ": " + std::to_string(lost.size() - kShown) +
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

// The fixed message of a failed export, then what failed and why.
int ReportFailure(const ExportResult& result, const std::string& templatePath,
                  const std::string& destination) {
    switch (result.outcome) {
        case ExportOutcome::Written:
            return kExitWritten;
        case ExportOutcome::TemplateUnreadable:
            Error(msg::kTemplateUnreadable);
            Error(WithReason(templatePath, result.reason));
            break;
        case ExportOutcome::DestinationNotOpened:
            Error(msg::kDestinationNotOpened);
            Error(WithReason(destination, result.reason));
            break;
        case ExportOutcome::WriteFailed:
            Error(msg::kWriteFailed);
            Error(WithReason(destination, result.reason));
            break;
        case ExportOutcome::TooLarge:
            Error(msg::kTooLarge);
            Error(WithReason(destination, result.reason));
            break;
    }
    return kExitFailed;
}

int WriteToStandardOutput(const CModuleDef& module, const std::string& templatePath, int codePage) {
    StandardOutputSink sink;
    ExportResult result = ExportTo(module, templatePath, sink);
    if (result.outcome != ExportOutcome::TemplateUnreadable &&
        result.outcome != ExportOutcome::TooLarge && !sink.Finish(result.reason))
        result.outcome = ExportOutcome::WriteFailed;
    if (result.outcome != ExportOutcome::Written)
        return ReportFailure(result, templatePath, "standard output");
    WarnUnconvertible(result, codePage);
    // Standard output holds the module: the report goes to standard error.
    WriteError("wrote standard output: " + DescribeModule(module, codePage) + "\n");
    return kExitWritten;
}

int WriteToFile(const CModuleDef& module, const std::string& templatePath,
                const std::string& outputPath, int codePage) {
    const ExportResult result = Export(module, templatePath, outputPath);
    if (result.outcome != ExportOutcome::Written)
        return ReportFailure(result, templatePath, outputPath);
    WarnUnconvertible(result, codePage);
    WriteOutput("wrote " + Shown(outputPath) + ": " + DescribeModule(module, codePage) + "\n");
    return kExitWritten;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
    InitConsole();
    Options options;
    std::string error;
    switch (ParseArgs(args, options, error)) {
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
        case ParseStatus::Run:
            break;
    }

    if (options.codePage != 0) {
        if (!mapweld::CodePageUsable(options.codePage)) {
            return BadUsage("--codepage " + std::to_string(options.codePage) +
                            ": imd files cannot be read in this code page (it is not one this "
                            "program and system convert, or not a superset of ASCII); code pages "
                            "that work: " +
                            mapweld::CodePageList());
        }
        mapweld::SetAnsiCodePage(options.codePage);
    }
    const int codePage = mapweld::AnsiCodePage();
    const std::string name =
        options.hasName ? ArgumentToAnsi(options.name, "--name", codePage) : std::string();
    const std::string folder = ArgumentToAnsi(options.folder, "--folder", codePage);

    std::vector<Input> inputs = ReadInputs(options.files);
    std::vector<const CIniFile*> files;
    for (const Input& input : inputs) files.push_back(input.reader.get());
    CLoadLog log(options.explain);
    std::unique_ptr<CModuleDef> module;
    std::string tooLarge;
    const bool loaded = LoadImdFiles(files, module, &log, &tooLarge);
    if (!tooLarge.empty()) {
        // Input that multiplies: the load stopped before it ate the machine.
        Error(msg::kTooLarge);
        Error(Shown(tooLarge));
        return kExitFailed;
    }
    if (!loaded) Error(msg::kLoadFailed);
    bool anyUnreadable = false;
    for (const Input& input : inputs) {
        if (input.readable) {
            WarnAboutFile(input, loaded, codePage);
            continue;
        }
        anyUnreadable = true;
        // A file that cannot be read contributes nothing, as in the wizard; the conversion goes
        // on without it, but the user hears of it.
        Error((loaded ? "warning: skipped " : "") + WithReason(input.path, input.error));
    }
    for (const Reported& entry : log.Unsendable()) {
        Warning(UnsendableWarning(entry, Shown(entry.file), codePage));
    }
    if (options.explain) {
        int filesRead = 0;
        for (const Input& input : inputs) filesRead += input.readable ? 1 : 0;
        // Standard output may hold the module: then the list goes with the other reports.
        const bool toError = options.hasOutput && options.output == "-";
        std::string text;
        for (const Input& input : inputs) {
            if (input.readAsUtf8) text += ReadAsUtf8Line(input.path) + "\n";
        }
        for (const Reported& entry : log.Explained()) {
            text += ExplainLine(entry, Shown(entry.file), codePage) + "\n";
        }
        text += SummaryLine(filesRead, static_cast<int>(inputs.size()), *module, log.PassedOver()) +
                "\n";
        toError ? WriteError(text) : WriteOutput(text);
    }
    if (!loaded) {
        if (!anyUnreadable) Error("no file gives a module name (Name in the [IMD] section)");
        return kExitFailed;
    }

    if (options.hasName) module->m_strName = name;
    module->m_strFolder = folder;
    for (const std::string& warning : NameWarnings(*module, codePage)) Warning(warning);

    const std::string templatePath =
        options.templatePath.empty() ? DefaultTemplatePath() : options.templatePath;
    if (options.hasOutput && options.output == "-") {
        return WriteToStandardOutput(*module, templatePath, codePage);
    }
    std::string outputPath = options.output;
    if (!options.hasOutput) {
        const std::string fileName = Utf8ToSystem(
            mapweld::AnsiToUtf8(DefaultOutputName(module->m_strName, codePage), codePage));
        outputPath = mapweld::JoinPath(".", fileName);
        if (!options.force && PathTaken(outputPath)) {
            Error(Shown(outputPath) +
                  " already exists; --force replaces it, -o writes another file");
            return kExitFailed;
        }
    }
    // Replacing a file that the conversion reads would lose it: an imd file or the template.
    const char* readHere = SameFile(outputPath, templatePath) ? "it is the template" : nullptr;
    for (const std::string& input : options.files) {
        if (SameFile(outputPath, input)) readHere = "it is one of the imd files";
    }
    if (readHere) {
        Error(msg::kDestinationNotOpened);
        Error(WithReason(outputPath, readHere));
        return kExitFailed;
    }
    return WriteToFile(*module, templatePath, outputPath, codePage);
}

}  // namespace cli
