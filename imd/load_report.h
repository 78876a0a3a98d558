// What the imd loader can tell an observer about the entries it passes over. The loader itself
// reports nothing and fails on nothing but a missing module name; an observer (the command line's
// --explain and its warnings) hears why an entry left nothing behind.
#pragma once

#include <string_view>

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
