#include "export/export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/map_list_xml.h"
#include "export/xml_text.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kModuleName = "%MODULENAME%";
constexpr std::string_view kModuleFolder = "%MODULEFOLDER%";
constexpr std::string_view kInstrumentList = "%INSTRUMENTLIST%";
constexpr std::string_view kDrumSetList = kDrumSetListPlaceholder;

// Sizes that a hostile template or module may push past any integer saturate instead.
uint64_t Add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t Times(uint64_t count, uint64_t size) {
    return size != 0 && count > UINT64_MAX / size ? UINT64_MAX : count * size;
}

// Replaces every occurrence of `placeholder`, left to right, resuming after each inserted value,
// so a value that holds the placeholder is not expanded again by the same step. False, before
// anything is built, when the result would pass `limit` bytes.
bool ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value,
                size_t limit) {
    size_t found = text.find(placeholder);
    if (found == std::string::npos) return text.size() <= limit;
    const size_t count = CountOccurrences(text, placeholder);
    const uint64_t size = Add(text.size() - count * placeholder.size(), Times(count, value.size()));
    if (size > limit) return false;
    std::string out;
    out.reserve(static_cast<size_t>(size));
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

std::string TooLargeReason(size_t limit, const std::string& cause) {
    return "the module would be larger than " + std::to_string(limit) + " bytes: " + cause;
}

}  // namespace

void CModulePlan::AddPieces(size_t offset, size_t length) {
    const std::string_view text(m_text.data() + offset, length);
    size_t start = 0;
    for (size_t found = text.find(kDrumSetList); found != std::string_view::npos;
         found = text.find(kDrumSetList, start)) {
        if (found > start) m_pieces.push_back({Kind::Text, offset + start, found - start});
        m_pieces.push_back({Kind::DrumSetList, 0, 0});
        start = found + kDrumSetList.size();
    }
    if (start < text.size()) m_pieces.push_back({Kind::Text, offset + start, text.size() - start});
}

bool CModulePlan::Make(std::string templateText, const CModuleDef& module, size_t limit,
                       std::string& reason, const NameCodePages& pages) {
    m_module = &module;
    m_pages = pages;
    m_pieces.clear();
    m_size = 0;
    m_text = std::move(templateText);
    const size_t templateInstruments = CountOccurrences(m_text, kInstrumentList);
    const size_t templateDrumSets = CountOccurrences(m_text, kDrumSetList);
    std::string coded;
    const std::string name = EscapeXml(std::string(pages.Coded(module.m_strName, coded)));
    const std::string folder = EscapeXml(std::string(pages.Coded(module.m_strFolder, coded)));
    if (!ReplaceAll(m_text, kModuleName, name, limit) ||
        !ReplaceAll(m_text, kModuleFolder, folder, limit)) {
        reason = TooLargeReason(limit, "the template holds the module name or folder too often");
        return false;
    }

    const MapListSize instruments = MeasureMapListXml(module.m_instMaps, false, pages);
    const MapListSize drumSets = MeasureMapListXml(module.m_drumMaps, true, pages);
    size_t instrumentCopies = 0;
    if (instruments.bytes == 0) {
        // An empty list joins the text around it, where a drum-set placeholder may form.
        ReplaceAll(m_text, kInstrumentList, std::string(), limit);
        AddPieces(0, m_text.size());
    } else {
        size_t start = 0;
        for (size_t found = m_text.find(kInstrumentList); found != std::string::npos;
             found = m_text.find(kInstrumentList, start)) {
            AddPieces(start, found - start);
            m_pieces.push_back({Kind::InstrumentList, 0, 0});
            ++instrumentCopies;
            start = found + kInstrumentList.size();
        }
        AddPieces(start, m_text.size() - start);
    }
    m_bDrumSetsInNames = instruments.drumSetPlaceholders > 0;

    // Each drum-set placeholder in an instrument name gives way to the drum-set list.
    const uint64_t instrumentList =
        Add(instruments.bytes - instruments.drumSetPlaceholders * kDrumSetList.size(),
            Times(instruments.drumSetPlaceholders, drumSets.bytes));
    uint64_t text = 0;
    size_t drumSetCopies = 0;
    for (const Piece& piece : m_pieces) {
        text += piece.length;
        if (piece.kind == Kind::DrumSetList) ++drumSetCopies;
    }
    m_size = Add(Add(text, Times(instrumentCopies, instrumentList)),
                 Times(drumSetCopies, drumSets.bytes));
    if (m_size <= limit) return true;

    // The cause: names that take a whole list wherever they stand, a template that repeats the
    // lists, or simply a module that large.
    const bool namesTakeLists = instruments.drumSetPlaceholders > 0 ||
                                instrumentCopies > templateInstruments ||
                                drumSetCopies > templateDrumSets;
    const uint64_t asTemplateHasIt = Add(Add(text, Times(templateInstruments, instruments.bytes)),
                                         Times(templateDrumSets, drumSets.bytes));
    const uint64_t listsOnce = Add(Add(text, instruments.bytes), drumSets.bytes);
    if (namesTakeLists && asTemplateHasIt <= limit) {
        reason = TooLargeReason(limit,
                                "a name holds %INSTRUMENTLIST% or %DRUMSETLIST%, which is filled "
                                "with the whole list wherever it stands");
    } else if ((templateInstruments > 1 || templateDrumSets > 1) && listsOnce <= limit) {
        reason = TooLargeReason(
            limit, "the template holds %INSTRUMENTLIST% " + std::to_string(templateInstruments) +
                       " times and %DRUMSETLIST% " + std::to_string(templateDrumSets) +
                       " times, and each is filled with the whole list");
    } else {
        reason = TooLargeReason(limit, m_size == UINT64_MAX
                                           ? std::string("its maps are that large")
                                           : "its maps make " + std::to_string(m_size) + " bytes");
    }
    return false;
}

bool CModulePlan::Write(mapweld::ByteSink& sink) const {
    CXmlOut out(sink);
    for (const Piece& piece : m_pieces) {
        switch (piece.kind) {
            case Kind::Text:
                out.Text(std::string_view(m_text.data() + piece.offset, piece.length));
                break;
            case Kind::InstrumentList:
                WriteMapListXml(out, m_module->m_instMaps, false,
                                m_bDrumSetsInNames ? &m_module->m_drumMaps : nullptr, m_pages);
                break;
            case Kind::DrumSetList:
                WriteMapListXml(out, m_module->m_drumMaps, true, nullptr, m_pages);
                break;
        }
        if (out.Failed()) return false;
    }
    return out.Flush();
}

std::string ModuleNameAsFilled(const CModuleDef& module) {
    std::string name = EscapeXml(module.m_strName);
    ReplaceAll(name, kModuleFolder, EscapeXml(module.m_strFolder), std::string::npos);
    return name;
}

namespace {

// The module planned in the encoding its template declares, its names converted into it as
// they are measured and written.
struct Planned {
    CModulePlan plan;
    bool bUtf16 = false;
    bool bBigEndian = false;
};

// Reads the template and plans the module; Written when the plan is ready to be written.
ExportResult Plan(const CModuleDef& module, int namesCodePage, const std::string& templatePath,
                  size_t limit, Planned& planned) {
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
    if (!ReadOutputEncoding(text, result.encoding, result.reason)) {
        result.outcome = ExportOutcome::TemplateUnreadable;
        return result;
    }
    const OutputEncoding& encoding = result.encoding;
    planned.bUtf16 = encoding.form != OutputEncoding::Form::Bytes;
    planned.bBigEndian = encoding.form == OutputEncoding::Form::Utf16BE;
    if (planned.bUtf16) {
        // A UTF-16 template is expanded as UTF-8 and written out as UTF-16.
        text = mapweld::UnicodeToAnsi(
            std::string_view(text).substr(2),
            planned.bBigEndian ? mapweld::UnicodeForm::Utf16BE : mapweld::UnicodeForm::Utf16LE,
            mapweld::kUtf8CodePage);
        limit /= 2;  // every character takes at most twice its UTF-8 bytes in UTF-16
    }
    const NameCodePages pages{namesCodePage, encoding.codePage};
    result.unconvertible = UnconvertibleNames(module, pages);
    if (!planned.plan.Make(std::move(text), module, limit, result.reason, pages))
        result.outcome = ExportOutcome::TooLarge;
    return result;
}

// Hands UTF-8 text on as UTF-16 behind a byte-order mark, converted a buffer at a time. Each
// buffer is converted up to its last ASCII byte, which never belongs to a longer sequence, so the
// pieces convert as the whole text would, a character split between two buffers included; the
// bytes after it wait for the next buffer.
class CUtf16Sink final : public mapweld::ByteSink {
  public:
    CUtf16Sink(mapweld::ByteSink& out, bool bigEndian)
        : ByteSink(kBufferSize), m_out(out), m_bigEndian(bigEndian) {
        m_out.Write(bigEndian ? std::string_view("\xFE\xFF", 2) : std::string_view("\xFF\xFE", 2));
    }
    // Converts what is left and flushes the sink it writes into; false once that failed.
    bool Finish() {
        Flush();
        Convert(m_pending);
        m_pending.clear();
        return !Failed() && m_out.Flush();
    }

  private:
    static constexpr size_t kBufferSize = size_t(1) << 16;

    bool Deliver(std::string_view bytes) override {
        size_t cut = bytes.size();
        while (cut > 0 && static_cast<unsigned char>(bytes[cut - 1]) >= 0x80) --cut;
        if (cut > 0) {
            if (m_pending.empty()) {
                Convert(bytes.substr(0, cut));
            } else {
                m_pending.append(bytes, 0, cut);
                Convert(m_pending);
                m_pending.clear();
            }
        }
        m_pending.append(bytes, cut, std::string_view::npos);
        return !m_out.Failed();
    }

    void Convert(std::string_view utf8) {
        if (utf8.empty()) return;
        const std::u16string units = mapweld::CodePageToUtf16(utf8, mapweld::kUtf8CodePage);
        m_bytes.resize(2 * units.size());
        char* at = &m_bytes[0];
        for (char16_t u : units) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            *at++ = m_bigEndian ? high : low;
            *at++ = m_bigEndian ? low : high;
        }
        m_out.Write(m_bytes);
    }

    mapweld::ByteSink& m_out;
    bool m_bigEndian;
    std::string m_pending;  // the UTF-8 after the last ASCII byte handed on
    std::string m_bytes;
};

// Produces the planned module into the sink as it is expanded, a UTF-16 module converted on the
// way.
bool WritePlanned(const Planned& planned, mapweld::ByteSink& sink) {
    if (!planned.bUtf16) return planned.plan.Write(sink);
    CUtf16Sink utf16(sink, planned.bBigEndian);
    const bool written = planned.plan.Write(utf16);
    return utf16.Finish() && written;
}

}  // namespace

ExportResult ExportTo(const CModuleDef& module, int namesCodePage, const std::string& templatePath,
                      mapweld::ByteSink& sink, size_t limit) {
    Planned planned;
    ExportResult result = Plan(module, namesCodePage, templatePath, limit, planned);
    if (result.outcome == ExportOutcome::Written && !WritePlanned(planned, sink))
        result.outcome = ExportOutcome::WriteFailed;
    return result;
}

ExportResult CheckExport(const CModuleDef& module, int namesCodePage,
                         const std::string& templatePath, size_t limit) {
    Planned planned;
    return Plan(module, namesCodePage, templatePath, limit, planned);
}

ExportResult Export(const CModuleDef& module, int namesCodePage, const std::string& templatePath,
                    const std::string& outputPath, size_t limit, mapweld::IfExists ifExists) {
    Planned planned;
    ExportResult result = Plan(module, namesCodePage, templatePath, limit, planned);
    if (result.outcome != ExportOutcome::Written) return result;
    const auto produce = [&planned](mapweld::ByteSink& sink) {
        return WritePlanned(planned, sink);
    };
    switch (mapweld::WriteFile(outputPath, produce, result.reason, ifExists)) {
        case mapweld::WriteStatus::Written:
            result.outcome = ExportOutcome::Written;
            break;
        case mapweld::WriteStatus::OpenFailed:
            result.outcome = ExportOutcome::DestinationNotOpened;
            break;
        case mapweld::WriteStatus::WriteFailed:
        case mapweld::WriteStatus::Abandoned:  // the plan gives up only when the sink failed
            result.outcome = ExportOutcome::WriteFailed;
            break;
    }
    return result;
}
