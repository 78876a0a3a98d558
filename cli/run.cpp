#include "cli/run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/report.h"
#include "convert/conversion.h"
#include "convert/output_name.h"
#include "export/export.h"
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
void Note(const std::string& utf8) { Error("note: " + utf8); }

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

// The warning of a name that holds a list placeholder: the export fills it with the whole list,
// wherever it stands, and the module no longer reads as XML.
void WarnAboutPlaceholder(const mapweld::Finding& found, int codePage) {
    const char* what = found.place == NamePlace::Folder ? "folder" : "module name";
    Warning(std::string(what) + " \"" + ShownName(found.name, codePage) + "\" holds " + found.text +
            (found.held ? "" : " once the folder is filled in") +
            ", which the export fills with the whole list: Velmar cannot read such a module");
}

// A file given more than once is read and merged each time, as the wizard does with a list that
// holds it twice; the user hears of it.
void WarnAboutRepeatedFile(const mapweld::Finding& found) {
    const std::string times = std::to_string(found.count);
    Warning(Shown(found.file) + ": given " + times + " times, so its entries are read and merged " +
            times + " times");
}

std::string HelpText() {
    return UsageText() +
           "Converts imd, .ins and MIDNAM files into one module definition file (XML) for "
           "Velmar.\n"
           "Each file's format is told by its content; any mix merges into one module.\n"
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
           "                     .ins files are read the same way. The module is written in\n"
           "                     the encoding its template declares.\n"
           "  --explain          list every entry that was passed over and why, then a summary\n"
           "                     (the module written is the same)\n"
           "  --list             list the instrument definitions of each file (name, patches,\n"
           "                     kits) and write nothing\n"
           "  --instrument NAME  convert only the instrument definition of that exact name\n"
           "                     (given again for more; default: every one; imd files are\n"
           "                     converted whole)\n"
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

// An argument (--name, --folder) that the code page of the module cannot hold: its characters
// became '?', and the module would carry a name the user did not type.
void WarnAboutArgument(const mapweld::Finding& found, int codePage) {
    const char* option = found.place == NamePlace::Folder ? "--folder" : "--name";
    Warning(std::string(option) + " \"" + EscapeControls(found.text) + "\": code page " +
            std::to_string(codePage) + " cannot hold every character; written as \"" +
            ShownName(found.name, codePage) + "\"");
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

// What there is to say of one file after the load.
void WarnAboutFile(const mapweld::Finding& found, bool loaded, int codePage) {
    using mapweld::FindingKind;
    switch (found.kind) {
        case FindingKind::FileUnreadable:
            Error(WithReason(found.file, found.reason));
            break;
        case FindingKind::NoImdSection:
            Warning(Shown(found.file) + ": no [IMD] section, so nothing is read from this file");
            break;
        case FindingKind::FileUnnamed:
            // When no file names the module, the load failure says so.
            if (!loaded) break;
            Warning(Shown(found.file) + ": no module name (Name in the [IMD] section)");
            break;
        case FindingKind::ReadAsUtf8:
            Error(ReadAsUtf8Line(found.file));
            break;
        case FindingKind::LostOnReading:
            // The names are kept in the code page of the load: what it lacks is lost on reading.
            Warning(Shown(found.file) + ":" + std::to_string(found.count) + ": \"" +
                    ShownName(found.text, mapweld::kUtf8CodePage) + "\": code page " +
                    std::to_string(codePage) + " has no " + ShownCharacters(found.characters) +
                    ", read as '?'");
            break;
        case FindingKind::MoreLostOnReading:
            Warning(Shown(found.file) + ": " + std::to_string(found.count) +
                    " more lines hold characters code page " + std::to_string(codePage) +
                    " has not, read as '?'");
            break;
        default:
            break;
    }
}

// What there is to say of a file of instrument definitions: which it holds when all of several
// were converted, and why it gave nothing (an error when no other file gives a module either).
void TellDefinitions(const mapweld::Finding& found, const mapweld::ConversionResult& conversion) {
    using mapweld::FindingKind;
    const auto sayNothing = conversion.loaded ? Warning : Error;
    // A MIDNAM file holds devices; an .ins file instrument definitions.
    const bool midnam = found.what == "MIDNAM";
    const char* one = midnam ? "device" : "instrument definition";
    const char* many = midnam ? "devices" : "instrument definitions";
    switch (found.kind) {
        case FindingKind::NoDefinitionChosen:
            if (found.count == 0) {
                sayNothing(Shown(found.file) + ": holds no " + one);
            } else if (found.count == 1) {
                sayNothing(Shown(found.file) + ": --instrument does not name the " + one +
                           " it holds (--list lists it)");
            } else {
                sayNothing(Shown(found.file) + ": --instrument names none of the " +
                           std::to_string(found.count) + " " + many +
                           " it holds (--list lists them)");
            }
            break;
        case FindingKind::NoBankGiven:
            if (midnam) {
                sayNothing(Shown(found.file) +
                           ": its devices give no bank (their patch name lists are missing, "
                           "empty or of unnamed patches; --explain says which were passed over)");
            } else {
                sayNothing(
                    Shown(found.file) +
                    ": its instrument definitions give no bank (their patch lists are missing, "
                    "empty or bare numbers; --explain says which lines were passed over)");
            }
            break;
        case FindingKind::XmlUnreadable:
            sayNothing(Shown(found.file) + ": " + EscapeControls(found.reason) +
                       "; the file gives nothing");
            break;
        case FindingKind::ExpansionUnused:
            sayNothing(Shown(found.file) +
                       ": holds only an expansion's lists (ExtendingDeviceNames), and no bank "
                       "uses them: give the device's own file too");
            break;
        case FindingKind::EveryDefinitionConverted: {
            // A file of hundreds of definitions gets the first few named and a count.
            constexpr size_t kNamed = 10;
            std::string names;
            size_t named = 0;
            for (const mapweld::DefinitionInfo& definition : conversion.definitions) {
                if (definition.file != found.file || ++named > kNamed) continue;
                if (!names.empty()) names += ", ";
                names += "\"" + EscapeControls(definition.name) + "\"";
            }
            if (named > kNamed) names += " and " + std::to_string(named - kNamed) + " more";
            Note(Shown(found.file) + ": converted all " + std::to_string(found.count) + " " + many +
                 " it holds: " + names +
                 "; --instrument NAME converts only the one named (given again for more), "
                 "--list lists them");
            break;
        }
        case FindingKind::InstrumentNotFound:
            Error("--instrument \"" + EscapeControls(found.text) +
                  "\": no file holds an instrument definition or device of that name (--list "
                  "lists them)");
            break;
        default:
            break;
    }
}

// The names that held characters the module's encoding lacks, each with the characters that
// became '?'. A file of many such names gets the first few and a count.
void WarnUnconvertible(const mapweld::ConversionResult& conversion) {
    constexpr size_t kShown = 20;
    const std::string encoding = conversion.plan.encoding.Name();
    size_t names = 0;
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind != mapweld::FindingKind::NameNotWritable) continue;
        if (++names > kShown) continue;
        Warning(found.what + " \"" + ShownName(found.name, conversion.namesCodePage) +
                "\": " + encoding + " (the module's encoding) has no " +
                ShownCharacters(found.characters) + ", written as '?'");
    }
    if (names > kShown) {
        Warning(std::to_string(names - kShown) + " more names hold characters that " + encoding +
                " has not, written as '?'");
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

int WriteToStandardOutput(const mapweld::ConversionResult& conversion) {
    const CModuleDef& module = *conversion.module;
    const int codePage = conversion.namesCodePage;
    ExportResult result;
    const auto produce = [&](mapweld::ByteSink& sink) {
        result = ExportTo(module, codePage, conversion.templatePath, sink);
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
        return ReportFailure(result, conversion.templatePath, "standard output");
    WarnUnconvertible(conversion);
    // Standard output holds the module: the report goes to standard error.
    WriteError("wrote standard output: " + DescribeModule(module, codePage) + "\n");
    return kExitWritten;
}

std::string AlreadyExists(const std::string& path) {
    return Shown(path) + " already exists; --force replaces it, -o writes another file";
}

// `keep`: a file already at the path is not replaced. When the output is our own standard
// output, the report goes to standard error.
int WriteToFile(const mapweld::ConversionResult& conversion, const std::string& outputPath,
                bool keep, bool reportToError) {
    const CModuleDef& module = *conversion.module;
    const int codePage = conversion.namesCodePage;
    const ExportResult result =
        Export(module, codePage, conversion.templatePath, outputPath, kMaxModuleBytes,
               keep ? mapweld::IfExists::Keep : mapweld::IfExists::Replace);
    if (keep && result.outcome == ExportOutcome::DestinationNotOpened && PathTaken(outputPath)) {
        // Another program made the file after the first look.
        Error(AlreadyExists(outputPath));
        return kExitFailed;
    }
    if (result.outcome != ExportOutcome::Written)
        return ReportFailure(result, conversion.templatePath, outputPath);
    WarnUnconvertible(conversion);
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

// What the conversion found before and during the load: the names given that lose characters,
// the files given twice. False, said why, when input that multiplies stopped the load before it
// ate the machine.
bool TellLoad(const mapweld::ConversionResult& conversion) {
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind == mapweld::FindingKind::NameNotHeld)
            WarnAboutArgument(found, conversion.namesCodePage);
    }
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind == mapweld::FindingKind::FileGivenTwice) WarnAboutRepeatedFile(found);
    }
    if (conversion.stop != mapweld::ConversionStop::TooLarge) return true;
    Error(msg::kTooLarge);
    Error(Shown(conversion.cause));
    return false;
}

// The --explain list: the files read as UTF-8, every entry passed over and why, and a summary.
// When standard output holds the module, the list goes with the other reports.
void Explain(const mapweld::ConversionResult& conversion, bool toError) {
    using mapweld::FindingKind;
    std::string text;
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind == FindingKind::ReadAsUtf8) text += ReadAsUtf8Line(found.file) + "\n";
    }
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind != FindingKind::EntryPassedOver && found.kind != FindingKind::EntryNoted)
            continue;
        text += ExplainLine(found.entry, Shown(found.entry.file), conversion.namesCodePage) + "\n";
    }
    text += SummaryLine(conversion.filesRead, conversion.files, *conversion.module,
                        conversion.passedOver) +
            "\n";
    toError ? WriteError(text) : WriteOutput(text);
}

// Tells what the load could not use and warns of, then the --explain list if asked. False,
// said why, when no file gave a module or a file could not be read: the user named it, and a
// module without its maps is not the one asked for. (The wizard goes on without such a file.)
bool Report(const Options& options, const mapweld::ConversionResult& conversion) {
    using mapweld::FindingKind;
    const int codePage = conversion.namesCodePage;
    bool anyUnreadable = false;
    bool anyNotFound = false;  // an --instrument that names no definition
    for (const mapweld::Finding& found : conversion.findings) {
        anyUnreadable = anyUnreadable || found.kind == FindingKind::FileUnreadable;
        anyNotFound = anyNotFound || found.kind == FindingKind::InstrumentNotFound;
    }
    if (!conversion.loaded || anyUnreadable || anyNotFound) Error(msg::kLoadFailed);
    for (const mapweld::Finding& found : conversion.findings) {
        WarnAboutFile(found, conversion.loaded, codePage);
        TellDefinitions(found, conversion);
    }
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind == FindingKind::BankSelectUnsendable)
            Warning(UnsendableWarning(found.entry, Shown(found.entry.file), codePage));
    }
    if (options.explain) Explain(conversion, ToStandardOutput(options));
    if (conversion.loaded && !anyUnreadable && !anyNotFound) return true;
    if (anyUnreadable || anyNotFound) return false;
    bool definitions = false;  // some file is one of instrument definitions
    for (const mapweld::SourceFormat format : conversion.formats)
        definitions = definitions || format != mapweld::SourceFormat::Imd;
    Error(definitions ? "no file gives a bank, nor a module name (Name in the [IMD] section)"
                      : "no file gives a module name (Name in the [IMD] section)");
    return false;
}

// A module that took its name from a file fails when that name is nothing but blanks, with the
// file named: the load takes the name of the first file that gives one.
bool NameLoaded(const mapweld::ConversionResult& conversion) {
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind != mapweld::FindingKind::LoadedNameBlank) continue;
        Error(msg::kBlankModuleName);
        Error(Shown(found.file) +
              ": the module name (Name in the [IMD] section) holds only blanks; --name gives "
              "another");
        return false;
    }
    return true;
}

// The warnings of the names the module will carry.
void WarnAboutNames(const mapweld::ConversionResult& conversion) {
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind != mapweld::FindingKind::FaultyName) continue;
        for (const std::string& warning : NameWarnings(found, conversion.namesCodePage))
            Warning(warning);
    }
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind == mapweld::FindingKind::PlaceholderInName)
            WarnAboutPlaceholder(found, conversion.namesCodePage);
    }
}

// The template beside the program (or where an installed program keeps it). False, said why,
// when the program's own folder cannot be found: a template.xml of the current folder is not
// taken in its place.
bool TemplateFound(const mapweld::ConversionResult& conversion) {
    if (conversion.stop != mapweld::ConversionStop::TemplateNotFound) return true;
    Error(msg::kTemplateUnreadable);
    Error(std::string(mapweld::kTemplateFileName) +
          ": the folder of this program, where it is looked for, cannot be found (" +
          Shown(conversion.cause) + "); --template names the template");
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
bool ChooseOutput(const Options& options, const mapweld::ConversionResult& conversion,
                  Output& output) {
    output.standardOutput = options.hasOutput && options.output == "-";
    if (output.standardOutput) return true;
    output.path = options.output;
    output.keep = !options.hasOutput && !options.force;
    output.reportToError = ToStandardOutput(options);
    if (!options.hasOutput) {
        output.path = mapweld::JoinPath(".", Utf8ToSystem(conversion.proposedFileName));
        if (output.keep && PathTaken(output.path)) {
            Error(AlreadyExists(output.path));
            return false;
        }
    }
    // Replacing a file that the conversion reads would lose it: an imd file or the template.
    const char* readHere =
        SameFile(output.path, conversion.templatePath) ? "it is the template" : nullptr;
    for (const std::string& input : options.files) {
        if (SameFile(output.path, input)) readHere = "it is one of the imd files";
    }
    if (!readHere) return true;
    Error(msg::kDestinationNotOpened);
    Error(WithReason(output.path, readHere));
    return false;
}

// What the plan found before the first byte (the template, the size) is found again by the
// export, and said with what the destination gave.
int Write(const mapweld::ConversionResult& conversion, const Output& output) {
    if (output.standardOutput) return WriteToStandardOutput(conversion);
    return WriteToFile(conversion, output.path, output.keep, output.reportToError);
}

// The format of a file as --list names it.
const char* FormatWord(mapweld::SourceFormat format) {
    switch (format) {
        case mapweld::SourceFormat::Imd:
            break;
        case mapweld::SourceFormat::Ins:
            return ".ins";
        case mapweld::SourceFormat::Midnam:
            return "MIDNAM";
    }
    return "imd";
}

std::string Counted(size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// --list: each file's definitions, with the patches and kits each gives, on standard output;
// nothing is written. Fails, said why, when a file cannot be read.
int List(const mapweld::ConversionResult& conversion, const std::vector<std::string>& files) {
    bool failed = false;
    std::vector<std::string> unreadable;
    for (const mapweld::Finding& found : conversion.findings) {
        if (found.kind != mapweld::FindingKind::FileUnreadable) continue;
        Error(WithReason(found.file, found.reason));
        unreadable.push_back(found.file);
        failed = true;
    }
    if (!TellLoad(conversion)) failed = true;
    std::string text;
    size_t next = 0;  // the definitions are in file order
    for (size_t i = 0; i < conversion.formats.size() && i < files.size(); ++i) {
        const mapweld::SourceFormat format = conversion.formats[i];
        if (std::find(unreadable.begin(), unreadable.end(), files[i]) != unreadable.end())
            continue;  // said above
        text += Shown(files[i]) + ": " + FormatWord(format);
        if (format == mapweld::SourceFormat::Imd) {
            text += " (no definitions to choose: its maps are converted whole)\n";
            continue;
        }
        std::string lines;
        size_t count = 0;
        for (;
             next < conversion.definitions.size() && conversion.definitions[next].file == files[i];
             ++next, ++count) {
            const mapweld::DefinitionInfo& definition = conversion.definitions[next];
            lines += "  \"" + EscapeControls(definition.name) +
                     "\": " + Counted(definition.patches, "patch", "patches") + ", " +
                     Counted(definition.kits, "kit", "kits") + "\n";
        }
        if (format == mapweld::SourceFormat::Midnam)
            text += ", " + Counted(count, "device", "devices") + "\n" + lines;
        else
            text += ", " + Counted(count, "instrument definition", "instrument definitions") +
                    "\n" + lines;
    }
    WriteOutput(text);
    return failed ? kExitFailed : kExitWritten;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
    InitConsole();
    Options options;
    std::string error;
    const ParseStatus status = ParseArgs(args, options, error);
    if (status != ParseStatus::Run) return AnswerInstead(status, error);
    if (!NameGiven(options)) return kExitUsage;
    mapweld::ConversionOptions asked;
    if (!UseCodePage(options.codePage, asked.text)) return kExitUsage;
    asked.templatePath = options.templatePath;
    if (options.hasName) asked.name = SystemToUtf8(options.name);
    asked.folder = SystemToUtf8(options.folder);
    if (options.hasOutput) asked.output = options.output;
    asked.fileNameRoom = kMaxFileName;
    asked.fileNameLength = SystemNameLength;
    asked.keepEntries = options.explain;
    for (const std::string& instrument : options.instruments)
        asked.instruments.push_back(SystemToUtf8(instrument));
    if (options.list) asked.instruments.clear();  // every definition is listed
    const mapweld::ConversionResult conversion = mapweld::Convert(options.files, asked);
    if (options.list) return List(conversion, options.files);

    if (!TellLoad(conversion) || !Report(options, conversion) || !NameLoaded(conversion))
        return kExitFailed;
    WarnAboutNames(conversion);
    if (!TemplateFound(conversion)) return kExitFailed;
    Output output;
    if (!ChooseOutput(options, conversion, output)) return kExitFailed;
    return Write(conversion, output);
}

}  // namespace cli
