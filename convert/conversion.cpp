#include "convert/conversion.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

#include "imd/imd_loader.h"
#include "convert/source_format.h"
#include "imd/ini_file.h"
#include "ins/ins_file.h"
#include "ins/ins_loader.h"
#include "midnam/midnam_file.h"
#include "midnam/midnam_loader.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/template_path.h"

namespace mapweld {

namespace {

Reported Keep(const LoadEntry& entry, bool passedOver, size_t order) {
    return {std::string(entry.file),
            std::string(entry.section),
            std::string(entry.key),
            std::string(entry.value),
            std::string(entry.named),
            entry.reason,
            entry.msb,
            entry.lsb,
            passedOver,
            order};
}

// The lines with characters read as '?' that are named one by one; the rest are counted.
constexpr size_t kLostLinesShown = 20;

// What is kept of a file once the load has gone past it: its bytes were looked at for the
// findings, then handed to the reader of its format, and went with the reader.
struct Input {
    std::string path;
    bool readable = false;
    std::string error;  // the system's reason when it could not be read
    SourceFormat format = SourceFormat::Imd;
    bool readAsUtf8 = false;  // valid UTF-8 without a byte-order mark, converted
    bool hasImdSection = false;
    bool named = false;  // a module name (Name in [IMD])
    LostLines lost;      // lines of a converted file with characters read as '?'
    // Of .ins and MIDNAM files.
    size_t definitions = 0;
    size_t chosen = 0;
    size_t banks = 0;  // filed
    // Of MIDNAM files.
    std::string xmlFault;     // why its XML could not be read, with where
    bool expansion = false;   // holds only an expansion's lists
    size_t banksOfLists = 0;  // filed from its lists, by its devices' banks or another file's
};

// The MIDNAM files of a conversion, kept read until every file is: a device's banks may use the
// lists of any of them, so their devices are filed together once all are read.
struct MidnamFiles {
    std::vector<std::unique_ptr<CMidnamFile>> files;
    std::vector<Input*> inputs;
    std::vector<size_t> definitionsAt;  // where the file's devices go among the definitions
    std::vector<bool> namedBefore;      // a file before it named the module
};

// What every reader of one conversion shares: the options, the record it fills, the observer and
// the budget, and the definitions found.
struct Load {
    const ConversionOptions& options;
    CModuleDef& module;
    CLoadLog& log;
    LoadBudget budget;
    std::vector<DefinitionInfo>& definitions;
    std::vector<bool> instrumentFound;  // for each of options.instruments
    MidnamFiles midnam;
};

// Whether a definition of that name (UTF-8) is to be converted.
bool ChosenUtf8(Load& load, const std::string& utf8) {
    const std::vector<std::string>& wanted = load.options.instruments;
    if (wanted.empty()) return true;
    bool chosen = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != utf8) continue;
        load.instrumentFound[i] = true;
        chosen = true;
    }
    return chosen;
}

// The same for a name in the code page of the names.
bool Chosen(Load& load, const std::string& name, int codePage) {
    return ChosenUtf8(load, AnsiToUtf8(name, codePage));
}

// ---- one reader per format: each takes a file's bytes, fills the record and notes what the
// findings need ----

void LoadImd(Input& input, std::string&& bytes, Load& load) {
    const TextOptions& text = load.options.text;
    // Built in place: a reader holds the whole parsed file and is not copied.
    std::unique_ptr<CIniFile> reader(
        new CIniFile(CIniFile::FromBytes(input.path, std::move(bytes), text)));
    input.readAsUtf8 = reader->Form() == TextForm::UnmarkedUtf8;
    input.hasImdSection = reader->HasSection("IMD");
    input.named = !reader->GetString("IMD", "Name", "").empty();
    LoadImdFile(*reader, load.module, &load.log, load.budget);
}

void LoadIns(Input& input, std::string&& bytes, Load& load) {
    const TextOptions& text = load.options.text;
    TextForm form = TextForm::CodePage;
    std::string decoded = TextInCodePage(std::move(bytes), text, &form);
    input.readAsUtf8 = form == TextForm::UnmarkedUtf8;
    const std::unique_ptr<CInsFile> file =
        CInsFile::Parse(input.path, std::move(decoded), text.codePage);
    // Chosen by their names; what each gives is worked out as the chosen ones are loaded.
    const std::vector<CInsFile::List>& lists = file->Lists(InsPart::InstrumentDefinitions);
    std::vector<bool> chosen;
    for (const CInsFile::List& definition : lists) {
        chosen.push_back(Chosen(load, std::string(definition.name), text.codePage));
        input.chosen += chosen.back() ? 1 : 0;
    }
    input.definitions = lists.size();
    const bool unnamed = load.module.m_strName.empty();
    std::vector<InsDefinition> definitions;
    input.banks = LoadInsFile(*file, chosen, load.module, &load.log, load.budget, &definitions);
    for (size_t d = 0; d < definitions.size(); ++d) {
        DefinitionInfo info;
        info.file = input.path;
        info.format = SourceFormat::Ins;
        info.name = AnsiToUtf8(definitions[d].name, text.codePage);
        info.patches = definitions[d].patches;
        info.kits = definitions[d].kits;
        info.chosen = chosen[d];
        load.definitions.push_back(std::move(info));
    }
    input.named = unnamed && !load.module.m_strName.empty();
}

// A MIDNAM file is parsed and kept; its devices are filed with those of the others (FileMidnam).
void LoadMidnam(Input& input, std::string&& bytes, Load& load) {
    MidnamFiles& midnam = load.midnam;
    midnam.namedBefore.push_back(!load.module.m_strName.empty());
    midnam.files.push_back(std::make_unique<CMidnamFile>(
        CMidnamFile::Parse(bytes, load.options.text.codePage, kLostLinesShown)));
    bytes = std::string();
    midnam.inputs.push_back(&input);
    midnam.definitionsAt.push_back(load.definitions.size());
    const CMidnamFile& file = *midnam.files.back();
    if (!file.Readable()) input.xmlFault = xml::Describe(file.Result());
    input.lost = file.lost;
    input.expansion = file.Readable() && file.OnlyExtending();
}

// The devices of every MIDNAM file read, filed into the record after the other files: their
// definitions in file order among the others', and the module named after the first device that
// gives a bank when no file before its file named it (a MIDNAM file that gives nothing names
// nothing, so a file after it may).
void FileMidnam(Load& load) {
    MidnamFiles& midnam = load.midnam;
    if (midnam.files.empty()) return;
    std::vector<MidnamSource> sources;
    for (size_t i = 0; i < midnam.files.size(); ++i)
        sources.push_back({midnam.inputs[i]->path, midnam.files[i].get()});
    const std::vector<MidnamDeviceInfo> devices = MidnamDevices(sources);
    std::vector<bool> chosen;
    std::vector<std::vector<DefinitionInfo>> ofSource(sources.size());
    for (const MidnamDeviceInfo& device : devices) {
        DefinitionInfo info;
        info.file = sources[device.source].path;
        info.format = SourceFormat::Midnam;
        info.name = device.name;
        info.patches = device.patches;
        info.kits = device.kits;
        info.chosen = ChosenUtf8(load, device.name);
        chosen.push_back(info.chosen);
        Input& input = *midnam.inputs[device.source];
        ++input.definitions;
        input.chosen += info.chosen ? 1 : 0;
        ofSource[device.source].push_back(std::move(info));
    }
    // The definitions of the other files stand where they were read: the later ones first, so
    // that the places before them stay where they were.
    for (size_t i = sources.size(); i-- > 0;) {
        load.definitions.insert(
            load.definitions.begin() + static_cast<std::ptrdiff_t>(midnam.definitionsAt[i]),
            ofSource[i].begin(), ofSource[i].end());
    }
    const std::string namedElsewhere = load.module.m_strName;
    load.module.m_strName.clear();
    const MidnamLoad loaded = LoadMidnamFiles(sources, chosen, load.options.text.codePage,
                                              load.module, &load.log, load.budget);
    size_t first = 0;  // the first file whose devices give a bank
    while (first < sources.size() && loaded.banksOfSource[first] == 0) ++first;
    const bool naming = first < sources.size() && !midnam.namedBefore[first];
    if (!naming || load.module.m_strName.empty()) load.module.m_strName = namedElsewhere;
    for (size_t i = 0; i < sources.size(); ++i) {
        Input& input = *midnam.inputs[i];
        input.banks = loaded.banksOfSource[i];
        input.banksOfLists = loaded.banksFromListsOf[i];
        input.named = naming && i == first;
    }
}

// Reads the file of `input.path`, tells its format and hands it to that format's reader.
void LoadInput(Input& input, Load& load) {
    const TextOptions& text = load.options.text;
    std::string bytes;
    input.readable = ReadWholeFile(input.path, bytes, input.error);
    if (!input.readable) bytes.clear();
    input.format = FormatAtFirstSight(bytes, text);
    if (input.format != SourceFormat::Imd && HasImdSection(bytes, text))
        input.format = SourceFormat::Imd;
    // A MIDNAM file's names are converted as they are parsed, which finds what they lose.
    if (input.format != SourceFormat::Midnam)
        input.lost = LinesLostOnReading(bytes, text.detectUtf8, text.codePage, kLostLinesShown);
    switch (input.format) {
        case SourceFormat::Imd:
            LoadImd(input, std::move(bytes), load);
            break;
        case SourceFormat::Ins:
            LoadIns(input, std::move(bytes), load);
            break;
        case SourceFormat::Midnam:
            LoadMidnam(input, std::move(bytes), load);
            break;
    }
}

Finding Found(FindingKind kind, const std::string& file = std::string()) {
    Finding finding;
    finding.kind = kind;
    finding.file = file;
    return finding;
}

// A name given to the conversion, in the code page of the names. Characters the code page lacks
// become '?', which is worth a finding: the module would carry a name the user did not type.
std::string GivenName(const std::string& utf8, NamePlace place, int codePage,
                      std::vector<Finding>& findings) {
    std::u32string lacking;
    std::string ansi = Utf8ToCodePage(utf8, codePage, &lacking);
    if (AnsiToUtf8(ansi, codePage) != utf8) {
        Finding finding = Found(FindingKind::NameNotHeld);
        finding.place = place;
        finding.text = utf8;
        finding.name = ansi;
        for (const char32_t c : lacking) {
            if (finding.characters.find(c) == std::u32string::npos) finding.characters += c;
        }
        findings.push_back(std::move(finding));
    }
    return ansi;
}

// A file given more than once is read and merged each time, as the wizard does with a list that
// holds it twice.
void FindRepeatedFiles(const std::vector<std::string>& paths, std::vector<Finding>& findings) {
    std::map<std::string, std::pair<std::string, size_t>> seen;  // one spelling of a file, times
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
        if (times < 2) continue;
        Finding finding = Found(FindingKind::FileGivenTwice, path);
        finding.count = times;
        findings.push_back(std::move(finding));
    }
}

// What there is to know of a file of definitions: none converted, none giving a bank, or all of
// several converted since none was named.
void FindDefinitionProblems(const Input& input, bool everyChosen, std::vector<Finding>& findings) {
    const char* what = input.format == SourceFormat::Midnam ? "MIDNAM" : "";
    if (!input.xmlFault.empty()) {
        Finding finding = Found(FindingKind::XmlUnreadable, input.path);
        finding.reason = input.xmlFault;
        findings.push_back(std::move(finding));
        return;
    }
    if (input.expansion) {
        if (input.banksOfLists == 0)
            findings.push_back(Found(FindingKind::ExpansionUnused, input.path));
        return;
    }
    if (input.chosen == 0) {
        Finding finding = Found(FindingKind::NoDefinitionChosen, input.path);
        finding.what = what;
        finding.count = input.definitions;
        findings.push_back(std::move(finding));
        return;
    }
    if (input.banks == 0) {
        Finding finding = Found(FindingKind::NoBankGiven, input.path);
        finding.what = what;
        finding.count = input.chosen;
        findings.push_back(std::move(finding));
    }
    if (everyChosen && input.definitions > 1) {
        Finding finding = Found(FindingKind::EveryDefinitionConverted, input.path);
        finding.what = what;
        finding.count = input.definitions;
        findings.push_back(std::move(finding));
    }
}

// What there is to know of each file after the load, in the order the files were given.
// `everyChosen`: no definition was named, so every one is converted.
void FindFileProblems(const std::vector<Input>& inputs, bool everyChosen,
                      std::vector<Finding>& findings) {
    for (const Input& input : inputs) {
        if (!input.readable) {
            Finding finding = Found(FindingKind::FileUnreadable, input.path);
            finding.reason = input.error;
            findings.push_back(std::move(finding));
            continue;
        }
        if (input.format != SourceFormat::Imd) {
            FindDefinitionProblems(input, everyChosen, findings);
        } else if (!input.hasImdSection) {
            findings.push_back(Found(FindingKind::NoImdSection, input.path));
        } else if (!input.named) {
            findings.push_back(Found(FindingKind::FileUnnamed, input.path));
        }
        if (input.readAsUtf8) findings.push_back(Found(FindingKind::ReadAsUtf8, input.path));
        // The names are kept in the code page of the load: what it lacks is lost on reading.
        for (const LostLine& line : input.lost.first) {
            Finding finding = Found(FindingKind::LostOnReading, input.path);
            finding.count = line.number;
            finding.text = line.text;
            finding.characters = line.characters;
            findings.push_back(std::move(finding));
        }
        if (input.lost.count > input.lost.first.size()) {
            Finding finding = Found(FindingKind::MoreLostOnReading, input.path);
            finding.count = input.lost.count - input.lost.first.size();
            findings.push_back(std::move(finding));
        }
    }
}

// The entries the loader reported, in reading order.
void FindEntries(const CLoadLog& log, std::vector<Finding>& findings) {
    const std::vector<Reported>& explained = log.Explained();
    const std::vector<Reported>& unsendable = log.Unsendable();
    size_t e = 0;
    size_t u = 0;
    while (e < explained.size() || u < unsendable.size()) {
        const bool takeUnsendable =
            e == explained.size() ||
            (u < unsendable.size() && unsendable[u].order < explained[e].order);
        const Reported& entry = takeUnsendable ? unsendable[u++] : explained[e++];
        FindingKind kind = FindingKind::BankSelectUnsendable;
        if (!takeUnsendable)
            kind = entry.passedOver ? FindingKind::EntryPassedOver : FindingKind::EntryNoted;
        Finding finding = Found(kind, entry.file);
        finding.entry = entry;
        findings.push_back(std::move(finding));
    }
}

// A name that holds a list placeholder: the export fills it with the whole list, wherever it
// stands, and the module no longer reads as XML. The folder is filled in before the lists, also
// inside the module name, so `filled` (the name with the folder in it) can hold a placeholder
// that the name alone does not.
void FindPlaceholders(NamePlace place, const std::string& name, const std::string& filled,
                      std::vector<Finding>& findings) {
    for (const char* placeholder : {"%INSTRUMENTLIST%", "%DRUMSETLIST%"}) {
        const bool held = name.find(placeholder) != std::string::npos;
        if (!held && filled.find(placeholder) == std::string::npos) continue;
        Finding finding = Found(FindingKind::PlaceholderInName);
        finding.place = place;
        finding.name = name;
        finding.text = placeholder;
        finding.held = held;
        findings.push_back(std::move(finding));
    }
}

void FindNames(const CModuleDef& module, int codePage, std::vector<Finding>& findings) {
    for (const FaultyName& faulty : FaultyNames(module, codePage)) {
        Finding finding = Found(FindingKind::FaultyName);
        finding.place = faulty.place;
        finding.name = faulty.name;
        finding.controlCharacter = faulty.controlCharacter;
        finding.halfCharacter = faulty.halfCharacter;
        findings.push_back(std::move(finding));
    }
    FindPlaceholders(NamePlace::ModuleName, module.m_strName, ModuleNameAsFilled(module), findings);
    FindPlaceholders(NamePlace::Folder, module.m_strFolder, module.m_strFolder, findings);
}

}  // namespace

void CLoadLog::OnSkipped(const LoadEntry& entry) {
    if (!m_keepExplained || !m_seen.FirstTime(entry)) return;
    m_explained.push_back(Keep(entry, true, m_kept++));
    ++m_passedOver;
}

void CLoadLog::OnNote(const LoadEntry& entry) {
    const bool wanted = m_keepExplained || entry.reason == LoadReason::BankSelectUnsendable;
    if (!wanted || !m_seen.FirstTime(entry)) return;
    if (entry.reason == LoadReason::BankSelectUnsendable) {
        m_unsendable.push_back(Keep(entry, false, m_kept++));
    } else {
        m_explained.push_back(Keep(entry, false, m_kept++));
    }
}

ConversionResult Convert(const std::vector<std::string>& paths, const ConversionOptions& options) {
    ConversionResult result;
    const int codePage = options.text.codePage;
    result.namesCodePage = codePage;
    result.files = static_cast<int>(paths.size());
    std::vector<Finding>& findings = result.findings;
    const GivenNames given = TakeGivenNames(options, findings);
    FindRepeatedFiles(paths, findings);

    // One file at a time: a file's text goes before the next is read, and once the module passes
    // the size limit no more is read, so memory follows the limit and the largest file, not the
    // number of files. Each file is read by the reader of its format into the one record.
    std::vector<Input> inputs(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) inputs[i].path = paths[i];
    CLoadLog log(options.keepEntries);
    result.module = std::make_unique<CModuleDef>();
    Load load{
        options,      *result.module,     log,
        LoadBudget(), result.definitions, std::vector<bool>(options.instruments.size(), false),
        MidnamFiles{}};
    size_t opened = 0;
    for (; opened < inputs.size() && !load.budget.stopped; ++opened)
        LoadInput(inputs[opened], load);
    if (!load.budget.stopped) FileMidnam(load);
    const std::string tooLarge = load.budget.stopped ? load.budget.cause : std::string();
    result.loaded = !load.budget.stopped && !result.module->m_strName.empty();
    // A load that stopped opened no file after the one it stopped in.
    if (!tooLarge.empty()) inputs.resize(opened);
    for (const Input& input : inputs) {
        result.filesRead += input.readable ? 1 : 0;
        result.formats.push_back(input.format);
    }
    result.passedOver = log.PassedOver();
    FindFileProblems(inputs, options.instruments.empty(), findings);
    if (tooLarge.empty()) {
        for (size_t i = 0; i < options.instruments.size(); ++i) {
            if (load.instrumentFound[i]) continue;
            Finding finding = Found(FindingKind::InstrumentNotFound);
            finding.text = options.instruments[i];
            findings.push_back(std::move(finding));
        }
    }
    FindEntries(log, findings);
    if (!tooLarge.empty()) {
        result.stop = ConversionStop::TooLarge;
        result.cause = tooLarge;
        return result;
    }
    if (!result.loaded) {
        result.stop = ConversionStop::LoadFailed;
        return result;
    }
    // The load takes the name of the first file that gives one: the file of a name of only
    // blanks is named.
    CModuleDef& module = *result.module;
    if (!given.name && IsBlankName(module.m_strName, codePage)) {
        for (const Input& input : inputs) {
            if (!input.named) continue;
            findings.push_back(Found(FindingKind::LoadedNameBlank, input.path));
            break;
        }
    }
    if (given.name) module.m_strName = *given.name;
    module.m_strFolder = given.folder;
    PlanModule(result, options);
    return result;
}

GivenNames TakeGivenNames(const ConversionOptions& options, std::vector<Finding>& findings) {
    const int codePage = options.text.codePage;
    GivenNames given;
    if (options.name)
        given.name = GivenName(*options.name, NamePlace::ModuleName, codePage, findings);
    given.folder = GivenName(options.folder, NamePlace::Folder, codePage, findings);
    return given;
}

void PlanModule(ConversionResult& result, const ConversionOptions& options) {
    std::vector<Finding>& findings = result.findings;
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [](const Finding& found) {
                                      return found.kind == FindingKind::FaultyName ||
                                             found.kind == FindingKind::PlaceholderInName ||
                                             found.kind == FindingKind::ProposedOutputName ||
                                             found.kind == FindingKind::NameNotWritable;
                                  }),
                   findings.end());
    result.stop = ConversionStop::None;
    result.cause.clear();
    result.proposedFileName.clear();
    result.plan = ExportResult();
    const int codePage = result.namesCodePage;
    const CModuleDef& module = *result.module;
    FindNames(module, codePage, findings);

    result.templatePath = options.templatePath;
    if (result.templatePath.empty() &&
        !FindDefaultTemplatePath(result.templatePath, result.cause)) {
        result.stop = ConversionStop::TemplateNotFound;
        return;
    }
    if (!options.output) {
        result.proposedFileName = ModuleFileName(module.m_strName, codePage, options.fileNameRoom,
                                                 options.fileNameLength);
        Finding finding = Found(FindingKind::ProposedOutputName);
        finding.text = result.proposedFileName;
        findings.push_back(std::move(finding));
    }
    result.plan = CheckExport(module, codePage, result.templatePath);
    for (const UnconvertibleName& unconvertible : result.plan.unconvertible) {
        Finding finding = Found(FindingKind::NameNotWritable);
        finding.what = unconvertible.what;
        finding.name = unconvertible.name;
        finding.characters = unconvertible.characters;
        findings.push_back(std::move(finding));
    }
}

}  // namespace mapweld
