#include "export/Export.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "export/MapListXml.h"
#include "export/XmlText.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kInstrumentList = "%INSTRUMENTLIST%";
constexpr std::string_view kDrumSetList = "%DRUMSETLIST%";

// Replaces every occurrence of `placeholder`, left to right, resuming after each inserted value,
// so a value that holds the placeholder is not expanded again by the same step. A text without
// the placeholder comes back as it is, without a copy.
std::string ReplaceAll(std::string text, std::string_view placeholder, const std::string& value) {
    size_t found = text.find(placeholder);
    if (found == std::string::npos) return text;
    size_t count = 0;
    for (size_t at = found; at != std::string::npos; at = text.find(placeholder, at + placeholder.size()))
        ++count;
    std::string out;
    out.reserve(text.size() + count * value.size() - count * placeholder.size());
    size_t start = 0;
    for (; found != std::string::npos; found = text.find(placeholder, start)) {
        out.append(text, start, found - start);
        out += value;
        start = found + placeholder.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

// The last two steps, building the result once. A non-empty list begins with a tab and ends
// with a line feed, characters the drum-set placeholder lacks, so no drum-set placeholder can
// straddle an inserted instrument list: the drum-set step runs over the template's pieces and
// over the instrument list separately, with the same result as over the joined text.
std::string InsertLists(std::string text, std::string instruments, const std::string& drums) {
    if (instruments.empty() || text.find(kInstrumentList) == std::string::npos) {
        text = ReplaceAll(std::move(text), kInstrumentList, instruments);
        return ReplaceAll(std::move(text), kDrumSetList, drums);
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find(kInstrumentList); found != std::string::npos;
         found = text.find(kInstrumentList, start)) {
        pieces.push_back(ReplaceAll(text.substr(start, found - start), kDrumSetList, drums));
        start = found + kInstrumentList.size();
    }
    pieces.push_back(ReplaceAll(text.substr(start), kDrumSetList, drums));
    instruments = ReplaceAll(std::move(instruments), kDrumSetList, drums);

    size_t size = instruments.size() * (pieces.size() - 1);
    for (const std::string& piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += instruments;
        out += pieces[i];
    }
    return out;
}

}  // namespace

std::string ExpandTemplate(std::string text, const CModuleDef& module) {
    text = ReplaceAll(std::move(text), "%MODULENAME%", EscapeXml(module.m_strName));
    text = ReplaceAll(std::move(text), "%MODULEFOLDER%", EscapeXml(module.m_strFolder));
    return InsertLists(std::move(text), BuildMapListXml(module.m_instMaps, false),
                       BuildMapListXml(module.m_drumMaps, true));
}

ExportResult Export(const CModuleDef& module, const std::string& templatePath,
                    const std::string& outputPath) {
    ExportResult result;
    std::string text;
    if (!mapweld::ReadWholeFile(templatePath, text, result.reason)) {
        result.outcome = ExportOutcome::TemplateUnreadable;
        return result;
    }
    if (text.empty()) {
        result.outcome = ExportOutcome::TemplateUnreadable;
        result.reason = "the template is empty";
        return result;
    }
    text = ExpandTemplate(std::move(text), module);
    switch (mapweld::WriteFileReplacing(outputPath, text, result.reason)) {
        case mapweld::WriteStatus::Written: result.outcome = ExportOutcome::Written; break;
        case mapweld::WriteStatus::OpenFailed:
            result.outcome = ExportOutcome::DestinationNotOpened;
            break;
        case mapweld::WriteStatus::WriteFailed: result.outcome = ExportOutcome::WriteFailed; break;
    }
    return result;
}

std::string DefaultTemplatePath() {
    const std::string folder = mapweld::ExecutableFolder();
    const std::string beside = mapweld::JoinPath(folder, kTemplateFileName);
#ifdef MAPWELD_DATA_FROM_BIN
    // An installed program keeps its template in the installation's data folder, found from the
    // program's own folder (bin/../share/mapweld); a template beside the program still wins.
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec)) {
        const std::string installed =
            mapweld::JoinPath(mapweld::JoinPath(folder, MAPWELD_DATA_FROM_BIN), kTemplateFileName);
        if (std::filesystem::exists(installed, ec)) return installed;
    }
#endif
    return beside;  // also where a missing template is reported
}
