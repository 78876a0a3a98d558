/*
 * Words the lines that report on a load and on a module: the reason an entry was passed over,
 * warnings about bank selects and names, and the closing summary. The functions only build and
 * return text, without a line end; printing is left to the caller. Names taken from the input pass
 * through ShownName with the code page before they enter a line, while shownFile is inserted as it
 * comes and must be ready for display.
 */
#include "cli/report.h"

#include "model/module_walk.h"
#include "platform/codepage.h"

namespace cli {

namespace {

// Both forms are passed in because some plurals are irregular, as in "1 entry" and "2 entries".
// Zero takes the plural.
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
        case LoadReason::ListMissing:
            return "list [" + named + "] is missing";
        case LoadReason::BankOutOfRange:
            // The upper limit is both bytes at their highest: 127 x 128 + 127 = 16383.
            return "bank neither * nor a number 0 to 16383 (MSB x 128 + LSB)";
        case LoadReason::PatchNameless:
            return "patch with no name";
        case LoadReason::ListLineUnread:
            return "neither NUMBER=NAME nor BasedOn=LIST";
        case LoadReason::DefinitionLineUnread:
            return "not a line of an instrument definition that a module holds";
        case LoadReason::DrumFlagUnread:
            return "Drum flag neither 0 nor 1";
        case LoadReason::NoListForBank:
            return "no Patch[] line gives this bank a list";
        case LoadReason::PatchLineReplaced:
            return "replaced by a later Patch[] line for the same bank";
        case LoadReason::BasedOnCycle:
            return "BasedOn leads back to [" + named + "]: the chain stops there";
        case LoadReason::BankSelMethodUnknown:
            return "BankSelMethod neither 0, 1, 2 nor 3: read as 0 (MSB and LSB)";
        case LoadReason::XmlMalformed:
            return "not well-formed XML: the file gives nothing";
        case LoadReason::XmlEncodingUnknown:
            return "an encoding that cannot be read (UTF-8, UTF-16, ISO-8859-1, US-ASCII and "
                   "Shift_JIS can): the file gives nothing";
        case LoadReason::ControlOutOfRange:
            return "bank select value outside 0 to 127";
        case LoadReason::ListUnused:
            return "no bank uses [" + named + "]";
        case LoadReason::SetRepeated:
            return "the same as [" + named + "]: converted once";
        case LoadReason::NoteListMissing:
            return "note list [" + named + "] is missing: its drum kits have no key names";
    }
    // Reached by BankSelectUnsendable, which UnsendableWarning words instead.
    return "";
}

}  // namespace

// Gives "FILE: [SECTION] KEY=VALUE: REASON". The named section is converted here because
// ReasonText inserts it unchanged.
std::string ExplainLine(const Reported& entry, const std::string& shownFile, int codePage) {
    return shownFile + ": [" + ShownName(entry.section, codePage) + "] " +
           ShownName(entry.key, codePage) + "=" + ShownName(entry.value, codePage) + ": " +
           ReasonText(entry.reason, ShownName(entry.named, codePage));
}

// Meant for entries with at least one value that cannot be sent; with none, the sentence would
// have a gap where the values belong.
std::string UnsendableWarning(const Reported& entry, const std::string& shownFile, int codePage) {
    std::string values;
    // The braced list needs both pairs to be of one type, so msb and lsb must keep the same type
    // as each other.
    for (const auto& [name, value] : {std::pair{"MSB", entry.msb}, std::pair{"LSB", entry.lsb}}) {
        // Values 0 to 127 can be sent, and 255 is not reported either. MSB 200 with LSB 255 gives
        // "MSB 200"; MSB 128 with LSB 130 gives "MSB 128 and LSB 130".
        if (value < 128 || value == 255) continue;
        if (!values.empty()) values += " and ";
        values += std::string(name) + " " + std::to_string(value);
    }
    return shownFile + ": [" + ShownName(entry.section, codePage) + "] " +
           ShownName(entry.key, codePage) + "=" + ShownName(entry.value, codePage) +
           ": bank select " + values + " cannot be sent by MIDI (0 to 127; - for none)";
}

// The two words name the maps, so one function serves both kinds: "2 instrument maps (5 banks)".
std::string DescribeMaps(const CInstMaps& maps, const char* singular, const char* plural) {
    const int banks = static_cast<int>(maps.BankCount());
    return Counted(maps.GetSize(), singular, plural) + " (" + Counted(banks, "bank", "banks") + ")";
}

std::string SummaryLine(int filesRead, int files, const CModuleDef& module, int passedOver) {
    int drumSets = 0;
    size_t namedKeys = 0;
    // Each bank of the drum maps counts as one drum set. A bank without a kit still counts but
    // adds no keys, and a kit reached from two banks has its keys added twice.
    ForEachBank(module.m_drumMaps, [&](const CInstMap&, int, const CBank& bank) {
        ++drumSets;
        if (bank.m_strTone.Kit()) namedKeys += bank.m_strTone.Kit()->m_nNamed;
    });
    // The total is mentioned only when some file was not read: 3 of 3 gives "3 files", 2 of 3
    // gives "2 of 3 files".
    const std::string read =
        filesRead == files ? Counted(files, "file", "files")
                           : std::to_string(filesRead) + " of " + Counted(files, "file", "files");
    // A whole line reads "2 files read: 1 instrument map (3 banks), 1 drum set map (2 banks), 2
    // drum sets with 61 named keys; 0 entries passed over".
    return read + " read: " + DescribeMaps(module.m_instMaps, "instrument map", "instrument maps") +
           ", " + DescribeMaps(module.m_drumMaps, "drum set map", "drum set maps") + ", " +
           Counted(drumSets, "drum set", "drum sets") + " with " +
           Counted(static_cast<int>(namedKeys), "named key", "named keys") + "; " +
           Counted(passedOver, "entry", "entries") + " passed over";
}

// The places of FaultyNames, in the order of NamePlace.
constexpr const char* kPlaceWords[] = {"module name", "folder", "map name", "bank name",
                                       "key name"};

// One name can have both faults and then gives two warnings, the control character first. With
// neither flag set the result is empty.
std::vector<std::string> NameWarnings(const mapweld::Finding& faulty, int codePage) {
    std::vector<std::string> warnings;
    // The enum value is used as the index without a check, so a new NamePlace needs its word at
    // the same position in kPlaceWords, or this reads the wrong word or past the end.
    const char* what = kPlaceWords[static_cast<int>(faulty.place)];
    const std::string shown = std::string(what) + " \"" + ShownName(faulty.name, codePage) + "\"";
    if (faulty.controlCharacter)
        warnings.push_back(shown + " holds a control character, which Velmar's XML cannot carry");
    if (faulty.halfCharacter)
        warnings.push_back(shown +
                           " ends in half a double-byte character, which takes the quote after "
                           "it: Velmar cannot read the module");
    return warnings;
}

}  // namespace cli
