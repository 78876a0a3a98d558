#include "cli/report.h"

#include "model/module_walk.h"
#include "platform/codepage.h"

namespace cli {

namespace {

Reported Keep(const LoadEntry& entry) {
    return {std::string(entry.file),
            std::string(entry.section),
            std::string(entry.key),
            std::string(entry.value),
            std::string(entry.named),
            entry.reason,
            entry.msb,
            entry.lsb};
}

std::string Counted(int count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The reason of an --explain line; `named` is the section the entry names, already shown.
std::string ReasonText(LoadReason reason, const std::string& named) {
    switch (reason) {
        case LoadReason::ImdValueEmpty:
            return "empty value, names no map section";
        case LoadReason::MapSectionMissing:
            return "map section [" + named + "] is missing";
        case LoadReason::MapSectionNameless:
            return "map section [" + named + "] has no Name, so none of its entries is read";
        case LoadReason::TooFewFields:
            return "fewer than five fields";
        case LoadReason::TypeUnknown:
            return "type neither N nor D";
        case LoadReason::ProgramOutOfRange:
            return "program outside 0 to 127";
        case LoadReason::ToneEmpty:
            return "drum key with an empty value";
        case LoadReason::NoteOutOfRange:
            return "drum key not a note 0 to 127";
        case LoadReason::MapSectionRepeated:
            return "map section [" + named + "] is listed again: its entries are read twice";
        case LoadReason::DrumKeysMissing:
            return "drum key section [" + named +
                   "] is missing: the drum set has no name and no key names";
        case LoadReason::BankSelectUnsendable:
            break;  // a warning, not an --explain line
    }
    return "";
}

}  // namespace

void CLoadLog::OnSkipped(const LoadEntry& entry) {
    if (!m_keepExplained || !m_seen.FirstTime(entry)) return;
    m_explained.push_back(Keep(entry));
    ++m_passedOver;
}

void CLoadLog::OnNote(const LoadEntry& entry) {
    const bool wanted = m_keepExplained || entry.reason == LoadReason::BankSelectUnsendable;
    if (!wanted || !m_seen.FirstTime(entry)) return;
    if (entry.reason == LoadReason::BankSelectUnsendable) {
        m_unsendable.push_back(Keep(entry));
    } else {
        m_explained.push_back(Keep(entry));
    }
}

std::string ExplainLine(const Reported& entry, const std::string& shownFile, int codePage) {
    return shownFile + ": [" + ShownName(entry.section, codePage) + "] " +
           ShownName(entry.key, codePage) + "=" + ShownName(entry.value, codePage) + ": " +
           ReasonText(entry.reason, ShownName(entry.named, codePage));
}

std::string UnsendableWarning(const Reported& entry, const std::string& shownFile, int codePage) {
    std::string values;
    for (const auto& [name, value] : {std::pair{"MSB", entry.msb}, std::pair{"LSB", entry.lsb}}) {
        if (value < 128 || value == 255) continue;
        if (!values.empty()) values += " and ";
        values += std::string(name) + " " + std::to_string(value);
    }
    return shownFile + ": [" + ShownName(entry.section, codePage) + "] " +
           ShownName(entry.key, codePage) + "=" + ShownName(entry.value, codePage) +
           ": bank select " + values + " cannot be sent by MIDI (0 to 127; - for none)";
}

std::string DescribeMaps(const CInstMaps& maps, const char* singular, const char* plural) {
    const int banks = static_cast<int>(maps.BankCount());
    return Counted(maps.GetSize(), singular, plural) + " (" + Counted(banks, "bank", "banks") + ")";
}

std::string SummaryLine(int filesRead, int files, const CModuleDef& module, int passedOver) {
    int drumSets = 0;
    size_t namedKeys = 0;
    ForEachBank(module.m_drumMaps, [&](const CInstMap&, int, const CBank& bank) {
        ++drumSets;
        if (bank.m_strTone.Kit()) namedKeys += bank.m_strTone.Kit()->m_nNamed;
    });
    const std::string read =
        filesRead == files ? Counted(files, "file", "files")
                           : std::to_string(filesRead) + " of " + Counted(files, "file", "files");
    return read + " read: " + DescribeMaps(module.m_instMaps, "instrument map", "instrument maps") +
           ", " + DescribeMaps(module.m_drumMaps, "drum set map", "drum set maps") + ", " +
           Counted(drumSets, "drum set", "drum sets") + " with " +
           Counted(static_cast<int>(namedKeys), "named key", "named keys") + "; " +
           Counted(passedOver, "entry", "entries") + " passed over";
}

// The places of FaultyNames, in the order of NamePlace.
constexpr const char* kPlaceWords[] = {"module name", "folder", "map name", "bank name",
                                       "key name"};

std::vector<std::string> NameWarnings(const CModuleDef& module, int codePage) {
    std::vector<std::string> warnings;
    for (const FaultyName& faulty : FaultyNames(module, codePage)) {
        const char* what = kPlaceWords[static_cast<int>(faulty.place)];
        const std::string shown =
            std::string(what) + " \"" + ShownName(faulty.name, codePage) + "\"";
        if (faulty.controlCharacter)
            warnings.push_back(shown +
                               " holds a control character, which Velmar's XML cannot carry");
        if (faulty.halfCharacter)
            warnings.push_back(shown +
                               " ends in half a double-byte character, which takes the quote after "
                               "it: Velmar cannot read the module");
    }
    return warnings;
}

LostLines LinesLostOnReading(std::string_view bytes, bool detectUtf8, int codePage, size_t kept) {
    LostLines lines;
    // Only UTF-16 is converted: UTF-8 is looked at where it lies.
    std::string converted;
    std::string_view utf8;
    if (const auto mark = mapweld::FindByteOrderMark(bytes)) {
        if (mark->form == mapweld::UnicodeForm::Utf8) {
            utf8 = bytes.substr(mark->length);
        } else {
            converted = mapweld::UnicodeToAnsi(bytes.substr(mark->length), mark->form,
                                               mapweld::kUtf8CodePage);
            utf8 = converted;
        }
    } else if (detectUtf8 && mapweld::IsUnmarkedUtf8(bytes)) {
        utf8 = bytes;
    } else {
        return lines;
    }
    if (codePage == mapweld::kUtf8CodePage) return lines;
    // A line ends at LF, CR LF or a lone CR.
    size_t number = 1;
    for (size_t pos = 0; pos < utf8.size();) {
        size_t end = utf8.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = utf8.size();
        const std::string_view line = utf8.substr(pos, end - pos);
        std::u32string lost;
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x80) continue;
            mapweld::Utf8ToCodePage(line, codePage, &lost);
            break;
        }
        if (!lost.empty() && lines.count++ < kept) {
            std::u32string once;
            for (char32_t c : lost) {
                if (once.find(c) == std::u32string::npos) once += c;
            }
            lines.first.push_back({number, std::string(line), once});
        }
        pos = end + (end + 1 < utf8.size() && utf8[end] == '\r' && utf8[end + 1] == '\n' ? 2 : 1);
        ++number;
    }
    return lines;
}

}  // namespace cli
