// The template expanded whole into a string through the module's plan, as the export writes it
// into a file: what the export tests compare the written module with.
#pragma once

#include <string>
#include <utility>

#include "export/export.h"
#include "export/xml_out.h"
#include "model/module_def.h"

// The expansion, giving up (false, `text` unspecified) when the result would pass `limit` bytes.
inline bool ExpandTemplateWithin(std::string& text, const CModuleDef& module, size_t limit) {
    CModulePlan plan;
    std::string reason;
    if (!plan.Make(std::move(text), module, limit, reason)) return false;
    text.clear();
    text.reserve(static_cast<size_t>(plan.Size()));
    CStringSink sink(text);
    return plan.Write(sink);
}

// The template's text with its four placeholders filled (no size limit).
inline std::string ExpandTemplate(std::string text, const CModuleDef& module) {
    ExpandTemplateWithin(text, module, std::string().max_size());
    return text;
}
