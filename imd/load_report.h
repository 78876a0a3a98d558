// What the readers (the imd loader, the .ins reader) can tell an observer about the entries they
// pass over, and what a load of many files shares. A reader itself reports nothing and fails on
// nothing but a missing module name or the size limit; an observer (the command line's
// --explain and its warnings, the wizard's details list) hears why an entry left nothing behind.
// After the load, the names of the module that will not come out as they were read.
//
// Both the command line and the wizard word what they find here in their own language.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/module_def.h"

enum class LoadReason {
    // Passed over: the entry adds nothing to the module.
    ImdValueEmpty,       // an [IMD] key whose value names no section
    MapSectionMissing,   // an [IMD] key names a section the file does not have
    MapSectionNameless,  // an [IMD] key names a section without a non-empty Name
    TooFewFields,        // a map entry with fewer than five comma-separated fields
    TypeUnknown,         // a map entry whose type is neither N nor D
    ProgramOutOfRange,   // a map entry whose program is not 0 to 127 (after its low 8 bits)
    ToneEmpty,           // a drum key with an empty value
    NoteOutOfRange,      // a drum key that is not a note number 0 to 127
    // Read, but worth knowing.
    MapSectionRepeated,    // an [IMD] key names a section read before from the same file:
                           // its entries are filed again
    DrumKeysMissing,       // a D entry names a drum key section the file does not have: its
                           // drum set is filed without a name and without key names
    BankSelectUnsendable,  // an entry filed with an MSB or LSB of 128 to 254

    // Of .ins files. `section` is the list or the instrument definition that holds the entry.
    // Passed over:
    ListMissing,           // Patch[], Key[] or BasedOn names a list (`named`) the file does not
                           // have in the part where it is looked for
    BankOutOfRange,        // Patch[B], Key[B,P] or Drum[B,P] whose B is neither * nor 0 to 16383
    PatchNameless,         // a patch list entry with an empty value that removes nothing
    ListLineUnread,        // a line of a list that is neither N=Name nor BasedOn=List
    DefinitionLineUnread,  // a line of an instrument definition that the conversion does not know
    DrumFlagUnread,        // a Drum[B,P] whose value is neither 0 nor 1
    NoListForBank,         // Key[B,P] or Drum[B,P] for a bank B that no Patch[B] line gives
    PatchLineReplaced,     // a Patch[B] line that a later line for the same B replaces
    // Read, but worth knowing:
    BasedOnCycle,          // BasedOn leads back to a list of the chain (`named`): it stops there
    BankSelMethodUnknown,  // BankSelMethod neither 0, 1, 2 nor 3: read as 0 (MSB and LSB)

    // Of MIDNAM files. `section` is the element that holds the entry (ChannelNameSet "A",
    // PatchNameList "B", or XML for the document), `key` its line and what is at fault there,
    // `value` the value at fault. ListMissing, PatchNameless, ProgramOutOfRange, NoteOutOfRange
    // and ToneEmpty (a Note without a Name) are reported as for the other formats. Passed over:
    XmlMalformed,        // the document is not well-formed XML (`key` says where, `value` why):
                         // the file gives nothing
    XmlEncodingUnknown,  // the XML declaration names an encoding (`value`) that cannot be read
    ControlOutOfRange,   // a bank select ControlChange whose Value is not 0 to 127
    ListUnused,          // a PatchNameList or NoteNameList (`named`) that no bank uses
    // Read, but worth knowing:
    SetRepeated,      // a ChannelNameSet whose content repeats an earlier set's (`named`) of the
                      // device: it is filed once
    NoteListMissing,  // UsesNoteNameList names a list (`named`) that no file given has: the
                      // patches that use it are drum kits without key names
};

// Whether an entry of this reason adds nothing to the module (else it is read, and noted).
bool IsPassedOver(LoadReason reason);

// What one load of many files shares from file to file, whatever their format: the bytes its
// maps will take at least, counted as each bank is filed, and the limit they may not pass. Once a
// reader finds that the maps would pass it, the load stops with the cause.
struct LoadBudget {
    // At least these many bytes per line, the names aside (the export writes more: PC and Map
    // lines, bank selects, entities).
    static constexpr uint64_t kBankLine = 21;       // \t\t\t\t<Bank Name="" />\r\n
    static constexpr uint64_t kToneLine = 30;       // \t\t\t\t\t<Tone Name="" Key="0" />\r\n
    static constexpr uint64_t kOpenBankLines = 11;  // "</Bank>" and its line, less " /"
    // A map in memory, its 128 program slots: far more than it writes. Readers that make a map
    // per entry of a file (an .ins file's instrument definitions) count it, so that a file of a
    // million small definitions stops rather than taking gigabytes.
    static constexpr uint64_t kMapBytes = sizeof(CInstMap);

    explicit LoadBudget(uint64_t maxBytes = kMaxModuleBytes) : limit(maxBytes) {}

    // The load stops; `why` is what would pass the limit.
    void Stop(const std::string& why) {
        stopped = true;
        cause = "the module would be larger than " + std::to_string(limit) + " bytes: " + why;
    }

    uint64_t limit;
    uint64_t size = 0;
    bool stopped = false;
    std::string cause;
};

// One entry, as the loader read it. The views are valid only during the call.
struct LoadEntry {
    std::string_view file;     // the path the file was opened by
    std::string_view section;  // the section that holds the entry
    std::string_view key;
    std::string_view value;  // as the profile reader returned it
    LoadReason reason;
    // The section the entry names, where the reason is about it: the map section of an [IMD]
    // key, the drum key section of a D entry (its fifth field). Empty otherwise.
    std::string_view named;
    int msb = 255;  // as filed, for BankSelectUnsendable
    int lsb = 255;
};

// Receives the loader's reports, in reading order. A map section listed again in [IMD] is
// reported once as MapSectionRepeated, and its entries only at their first reading; a drum key
// section named by several D entries of one file is read, and its keys reported, once.
class CLoadObserver {
  public:
    virtual ~CLoadObserver() = default;
    // An entry that adds nothing (the first group of reasons).
    virtual void OnSkipped(const LoadEntry& entry) = 0;
    // An entry that is read but reads differently from what its writer likely meant.
    virtual void OnNote(const LoadEntry& entry) = 0;
};

// The entries an observer has kept: a drum key section named by several D entries reports its keys
// at each reading, and an observer keeps each entry once.
class CEntriesSeen {
  public:
    // True the first time an entry of this file, section, key and reason is seen.
    bool FirstTime(const LoadEntry& entry);

  private:
    std::set<std::tuple<std::string, std::string, std::string, LoadReason>> m_seen;
};

// UTF-8 text with its control characters (C0, DEL and C1) written as \xNN, so that it cannot act
// on a terminal or forge a line.
std::string EscapeControls(std::string_view utf8);

// A name of the module's code page as a person reads it, on a terminal or in a list: converted to
// UTF-8, with control characters escaped as EscapeControls does.
std::string ShownName(std::string_view ansi, int codePage);

// Where a name of the module stands.
enum class NamePlace { ModuleName, Folder, MapName, BankName, KeyName };

// A name that will not come out in Velmar as it was read.
struct FaultyName {
    NamePlace place;
    std::string name;       // in the code page of the load
    bool controlCharacter;  // holds a byte below 0x20: most of them make the module file
                            // ill-formed XML, and a tab comes back from an attribute as a blank
    bool halfCharacter;     // ends in the first byte of a double-byte character of the code page:
                            // a reader takes the closing quote after it for the second byte
};

// The faulty names of the module, each distinct name of a place once: the module name, the folder,
// then map by map (instrument maps first) the map name, the bank names and the key names of each
// bank's drum kit (each kit once).
std::vector<FaultyName> FaultyNames(const CModuleDef& module, int codePage);

// A line of an imd file in UTF-8 or UTF-16 that holds characters the code page of the load lacks:
// they are read as '?'.
struct LostLine {
    size_t number;              // counted from 1
    std::string text;           // UTF-8
    std::u32string characters;  // each once, in order
};

// The lines of a file that is read by converting it (a UTF-16 or UTF-8 byte-order mark, or, with
// `detectUtf8`, valid UTF-8 without one) whose characters `codePage` cannot all hold: the first
// `kept` of them, and how many there are. None for a file that is read as it is. Only the lines
// kept are copied, so a file of millions of such lines costs no more memory than a few.
struct LostLines {
    std::vector<LostLine> first;
    size_t count = 0;
};
LostLines LinesLostOnReading(std::string_view bytes, bool detectUtf8, int codePage, size_t kept);
