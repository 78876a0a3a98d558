#include "export/Export.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "export/MapListXml.h"
#include "export/XmlText.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kInstrumentList = "%INSTRUMENTLIST%";
constexpr std::string_view kDrumSetList = "%DRUMSETLIST%";

// Replaces every occurrence of `placeholder`, left to right, resuming after each inserted value,
// so a value that holds the placeholder is not expanded again by the same step. A text without
// the placeholder is left as it is. False, before anything is built, when the result would pass
// `limit` bytes.
bool ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value,
                size_t limit) {
    size_t found = text.find(placeholder);
    if (found == std::string::npos) return text.size() <= limit;
    size_t count = 0;
    for (size_t at = found; at != std::string::npos;
         at = text.find(placeholder, at + placeholder.size()))
        ++count;
    const size_t size = text.size() - count * placeholder.size() + count * value.size();
    if (size > limit) return false;
    std::string out;
    out.reserve(size);
    size_t start = 0;
    for (; found != std::string::npos; found = text.find(placeholder, start)) {
        out.append(text, start, found - start);
        out += value;
        start = found + placeholder.size();
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
    return true;
}

// The last two steps, building the result once. A non-empty list begins with a tab and ends
// with a line feed, characters the drum-set placeholder lacks, so no drum-set placeholder can
// straddle an inserted instrument list: the drum-set step runs over the template's pieces and
// over the instrument list separately, with the same result as over the joined text.
bool InsertLists(std::string& text, std::string instruments, const std::string& drums,
                 size_t limit) {
    if (instruments.empty() || text.find(kInstrumentList) == std::string::npos) {
        return ReplaceAll(text, kInstrumentList, instruments, limit) &&
               ReplaceAll(text, kDrumSetList, drums, limit);
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find(kInstrumentList); found != std::string::npos;
         found = text.find(kInstrumentList, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + kInstrumentList.size();
    }
    pieces.push_back(text.substr(start));
    size_t size = 0;
    for (std::string& piece : pieces) {
        if (!ReplaceAll(piece, kDrumSetList, drums, limit)) return false;
        size += piece.size();
    }
    if (!ReplaceAll(instruments, kDrumSetList, drums, limit)) return false;
    const size_t copies = pieces.size() - 1;
    if (size > limit || instruments.size() > (limit - size) / copies) return false;

    std::string out;
    out.reserve(size + instruments.size() * copies);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += instruments;
        out += pieces[i];
    }
    text = std::move(out);
    return true;
}

// Expands the template in the output's encoding: the names of the module are written through a
// converted copy when the code pages differ, and a UTF-16 template is expanded as UTF-8 and
// written back as UTF-16.
bool ExpandInEncoding(std::string& text, const CModuleDef& module, ExportResult& result,
                      size_t limit) {
    const OutputEncoding& encoding = result.encoding;
    const bool utf16 = encoding.form != OutputEncoding::Form::Bytes;
    const bool bigEndian = encoding.form == OutputEncoding::Form::Utf16BE;
    if (utf16) {
        text = mapweld::UnicodeToAnsi(
            std::string_view(text).substr(2),
            bigEndian ? mapweld::UnicodeForm::Utf16BE : mapweld::UnicodeForm::Utf16LE,
            mapweld::kUtf8CodePage);
        limit /= 2;  // every character takes at most twice its UTF-8 bytes in UTF-16
    }
    const int from = mapweld::AnsiCodePage();
    bool expanded;
    if (from == encoding.codePage) {
        expanded = ExpandTemplateWithin(text, module, limit);
    } else {
        CNameConverter convert(from, encoding.codePage);
        const std::unique_ptr<CModuleDef> converted = ConvertModuleNames(module, convert);
        result.unconvertible = convert.TakeUnconvertible();
        expanded = ExpandTemplateWithin(text, *converted, limit);
    }
    if (expanded && utf16) text = Utf8ToUtf16WithMark(text, bigEndian);
    return expanded;
}

}  // namespace

bool ExpandTemplateWithin(std::string& text, const CModuleDef& module, size_t limit) {
    return ReplaceAll(text, "%MODULENAME%", EscapeXml(module.m_strName), limit) &&
           ReplaceAll(text, "%MODULEFOLDER%", EscapeXml(module.m_strFolder), limit) &&
           InsertLists(text, BuildMapListXml(module.m_instMaps, false),
                       BuildMapListXml(module.m_drumMaps, true), limit);
}

std::string ExpandTemplate(std::string text, const CModuleDef& module) {
    ExpandTemplateWithin(text, module, std::string().max_size());
    return text;
}

ExportResult ReadAndExpandTemplate(const CModuleDef& module, const std::string& templatePath,
                                   std::string& text, size_t limit) {
    ExportResult result;
    if (!mapweld::ReadWholeFile(templatePath, text, result.reason)) {
        result.outcome = ExportOutcome::TemplateUnreadable;
    } else if (text.empty()) {
        result.outcome = ExportOutcome::TemplateUnreadable;
        result.reason = "the template is empty";
    } else if (!ReadOutputEncoding(text, result.encoding, result.reason)) {
        result.outcome = ExportOutcome::TemplateUnreadable;
    } else if (!ExpandInEncoding(text, module, result, limit)) {
        result.outcome = ExportOutcome::TooLarge;
        result.reason = "the module would be larger than " + std::to_string(limit) +
                        " bytes: a name holds %INSTRUMENTLIST% or %DRUMSETLIST%, which is filled "
                        "with the whole list wherever it stands";
    }
    return result;
}

ExportResult Export(const CModuleDef& module, const std::string& templatePath,
                    const std::string& outputPath, size_t limit) {
    std::string text;
    ExportResult result = ReadAndExpandTemplate(module, templatePath, text, limit);
    if (result.outcome != ExportOutcome::Written) return result;
    switch (mapweld::WriteFileReplacing(outputPath, text, result.reason)) {
        case mapweld::WriteStatus::Written:
            result.outcome = ExportOutcome::Written;
            break;
        case mapweld::WriteStatus::OpenFailed:
            result.outcome = ExportOutcome::DestinationNotOpened;
            break;
        case mapweld::WriteStatus::WriteFailed:
        case mapweld::WriteStatus::Abandoned:  // the whole text is at hand: never abandoned
            result.outcome = ExportOutcome::WriteFailed;
            break;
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
