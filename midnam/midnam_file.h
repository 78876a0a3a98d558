// One MIDNAM file (MIDI Name Document) as read: the devices it describes, with their channel name
// sets and patch banks, and the patch and note name lists it holds, in the compact form the
// MIDNAM loader resolves once every file of a conversion is read. Only what the module takes is
// kept: device modes, channel assignments, controller and value names and SysEx are skipped as
// they are parsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imd/load_report.h"
#include "xml/xml_reader.h"

namespace mapweld {

// Where an element starts: line and column, counted from 1.
struct MidnamPlace {
    uint32_t line = 0;
    uint32_t column = 0;
};

// A piece of the file's text pool: names and values, stored once.
struct MidnamText {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// What makes an entry of a list or bank unusable, found as the file is parsed and reported when
// a device first uses the list (or bank) that holds it.
enum class MidnamFault : uint8_t {
    None,
    ProgramOutOfRange,  // a patch's program is missing or not 0 to 127
    ControlOutOfRange,  // a bank select (ControlChange 0 or 32) value that is not 0 to 127
    PatchNameless,      // a patch with an empty (or no) Name
    NoteOutOfRange,     // a note whose Number is not 0 to 127
    NoteNameless,       // a note with an empty (or no) Name
};

// A bank select or program value as parsed: kAbsent when not given, kInvalid when not 0 to 127.
constexpr int16_t kAbsent = -1;
constexpr int16_t kInvalid = -2;

struct MidnamPatch {
    MidnamText name;  // in the code page of the names
    int16_t program = kAbsent;
    int16_t msb = kAbsent;  // PatchMIDICommands' ControlChange 0, overriding the bank's
    int16_t lsb = kAbsent;  // ... and 32
    MidnamFault fault = MidnamFault::None;
    MidnamText value;     // the value at fault, UTF-8, for the report
    MidnamText noteList;  // UsesNoteNameList's Name (UTF-8); length 0: none
    bool usesNoteList = false;
    MidnamPlace place;
};

struct MidnamNote {
    uint8_t key = 0;
    MidnamFault fault = MidnamFault::None;
    MidnamText name;   // in the code page of the names
    MidnamText value;  // the value at fault, UTF-8
    MidnamPlace place;
};

struct MidnamPatchList {
    MidnamText name;  // UTF-8
    MidnamText noteList;
    bool usesNoteList = false;
    uint32_t firstPatch = 0;  // in `patches`
    uint32_t patchCount = 0;
    MidnamPlace place;
    bool extending = false;  // held by ExtendingDeviceNames (an expansion's file)
};

struct MidnamNoteList {
    MidnamText name;  // UTF-8
    uint32_t firstNote = 0;
    uint32_t noteCount = 0;
    MidnamPlace place;
    bool extending = false;
};

struct MidnamBank {
    MidnamText name;        // UTF-8
    int16_t msb = kAbsent;  // MIDICommands' ControlChange 0
    int16_t lsb = kAbsent;  // ... and 32
    MidnamText value;       // a bank select value at fault, UTF-8
    MidnamText usesList;    // UsesPatchNameList's Name, UTF-8
    bool usesPatchList = false;
    int32_t inlineList = -1;  // the PatchNameList the bank holds, in `patchLists`
    MidnamPlace place;
};

struct MidnamSet {
    MidnamText name;  // UTF-8
    MidnamText noteList;
    bool usesNoteList = false;
    uint32_t firstBank = 0;  // in `banks`
    uint32_t bankCount = 0;
    MidnamPlace place;
};

// A MasterDeviceNames element: a device whose channel name sets become maps.
struct MidnamDevice {
    MidnamText manufacturer;  // UTF-8, trimmed
    MidnamText model;         // the first Model, UTF-8, trimmed
    uint32_t firstSet = 0;    // in `sets`
    uint32_t setCount = 0;
    MidnamPlace place;
};

class CMidnamFile {
  public:
    // Parses the document; names of the module (patch and note names) are converted from UTF-8 to
    // `codePage`, each character that page lacks becoming '?'. The names that lose characters so
    // (those of the device and its sets too) are kept in `lost`, the first `keptLost` of them with
    // the line of their element. A file whose XML cannot be read (malformed, an encoding the
    // parser cannot read) keeps what came before the fault and says why in Result().
    static CMidnamFile Parse(std::string_view bytes, int codePage, size_t keptLost = 20);

    // Whether the whole document was read; otherwise Result() says where it broke.
    bool Readable() const { return m_result.outcome == xml::XmlOutcome::Parsed && m_midnam; }
    const xml::XmlResult& Result() const { return m_result; }
    // False when the root element is not MIDINameDocument.
    bool IsMidnam() const { return m_midnam; }
    // Whether the document describes an expansion (ExtendingDeviceNames) and no device.
    bool OnlyExtending() const { return m_extending && devices.empty(); }

    std::string_view Text(MidnamText text) const {
        return std::string_view(m_text).substr(text.offset, text.length);
    }

    std::vector<MidnamDevice> devices;
    std::vector<MidnamSet> sets;
    std::vector<MidnamBank> banks;
    std::vector<MidnamPatchList> patchLists;
    std::vector<MidnamPatch> patches;
    std::vector<MidnamNoteList> noteLists;
    std::vector<MidnamNote> notes;
    LostLines lost;  // text: the name, UTF-8

  private:
    friend class CMidnamParse;
    std::string m_text;  // the pool the MidnamText pieces point into
    xml::XmlResult m_result;
    bool m_midnam = false;
    bool m_extending = false;
};

}  // namespace mapweld
