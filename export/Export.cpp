#include "export/Export.h"

#include <string_view>

#include "export/MapListXml.h"
#include "export/XmlText.h"
#include "platform/files.h"

namespace {

// Replaces every occurrence of `placeholder`, left to right, resuming after each inserted value,
// so a value that holds the placeholder is not expanded again by the same step.
std::string ReplaceAll(const std::string& text, std::string_view placeholder,
                       const std::string& value) {
    std::string out;
    size_t start = 0;
    for (size_t found = text.find(placeholder); found != std::string::npos;
         found = text.find(placeholder, start)) {
        if (out.empty()) out.reserve(text.size() + value.size());
        out.append(text, start, found - start);
        out += value;
        start = found + placeholder.size();
    }
    if (start == 0) return text;
    out.append(text, start, std::string::npos);
    return out;
}

}  // namespace

std::string ExpandTemplate(std::string text, const CModuleDef& module) {
    text = ReplaceAll(text, "%MODULENAME%", EscapeXml(module.m_strName));
    text = ReplaceAll(text, "%MODULEFOLDER%", EscapeXml(module.m_strFolder));
    text = ReplaceAll(text, "%INSTRUMENTLIST%", BuildMapListXml(module.m_instMaps, false));
    text = ReplaceAll(text, "%DRUMSETLIST%", BuildMapListXml(module.m_drumMaps, true));
    return text;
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
    return mapweld::JoinPath(mapweld::ExecutableFolder(), kTemplateFileName);
}
