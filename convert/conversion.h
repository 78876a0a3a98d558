// One conversion, the step both front ends take: files of any format it reads and one options
// value in; each file read once, its format told by its content, loaded by the reader of that
// format into the one record, the module checked and planned; the record, the plan and what was
// found out come back as data, each finding with its kind and its fields. The front ends only
// word them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/output_name.h"
#include "export/export.h"
#include "imd/load_report.h"
#include "imd/profile_data.h"
#include "model/module_def.h"

namespace mapweld {

// The formats a conversion reads, each file's told by its content: an [IMD] section is imd, a
// ".Instrument Definitions" part is .ins, a MIDINameDocument root is MIDNAM; anything else is read
// as imd.
enum class SourceFormat { Imd, Ins, Midnam };

// One instrument definition of an .ins file or one device of a MIDNAM file, as --list and the
// wizard's choice of definitions show it.
struct DefinitionInfo {
    std::string file;  // the path as given
    SourceFormat format = SourceFormat::Ins;
    std::string name;  // UTF-8
    size_t patches = 0;
    size_t kits = 0;
    bool chosen = true;  // converted (every definition when none is named)
};

// What one conversion is asked to do. A value of its own: two conversions can run side by side.
struct ConversionOptions {
    TextOptions text;          // how the imd files are read; the module's names are in its page
    std::string templatePath;  // empty: the template beside the program
    // Replace what the files give; UTF-8, converted to the code page of the names.
    std::optional<std::string> name;
    std::string folder;
    // Where the module goes; none: a file name is proposed from the module name, of at most
    // `fileNameRoom` units as `fileNameLength` counts them.
    std::optional<std::string> output;
    size_t fileNameRoom = 255;
    NameLength fileNameLength = Utf16Length;
    // Whether every entry the loader passed over is kept (what a full account needs); without it
    // only the entries of the warnings are, so that a million skipped entries cost no memory.
    bool keepEntries = true;
    // The definitions of .ins and MIDNAM files to convert, by exact name (UTF-8); none named:
    // every definition of every file.
    std::vector<std::string> instruments;
};

// An entry the loader reported, kept after the load.
struct Reported {
    std::string file;  // the path as the core took it
    std::string section;
    std::string key;
    std::string value;
    std::string named;
    LoadReason reason;
    int msb;
    int lsb;
    bool passedOver;  // the entry adds nothing (else it is a note)
    size_t order;     // among the entries kept, in reading order
};

// Collects the loader's reports, each entry once: a drum key section named by several D entries
// reports its keys at each reading.
class CLoadLog : public CLoadObserver {
  public:
    // Without `keepExplained` only the unsendable bank selects are kept.
    explicit CLoadLog(bool keepExplained = true) : m_keepExplained(keepExplained) {}

    void OnSkipped(const LoadEntry& entry) override;
    void OnNote(const LoadEntry& entry) override;

    // The entries passed over and the notes, in reading order.
    const std::vector<Reported>& Explained() const { return m_explained; }
    // Entries filed with a bank select that MIDI cannot send.
    const std::vector<Reported>& Unsendable() const { return m_unsendable; }
    // How many of the explained entries were passed over (the rest are notes).
    int PassedOver() const { return m_passedOver; }

  private:
    bool m_keepExplained;
    CEntriesSeen m_seen;
    std::vector<Reported> m_explained;
    std::vector<Reported> m_unsendable;
    int m_passedOver = 0;
    size_t m_kept = 0;
};

enum class FindingKind {
    NameNotHeld,           // place (ModuleName, Folder), text as given, name as kept
    FileGivenTwice,        // file, count (times given)
    FileUnreadable,        // file, reason (the system's)
    NoImdSection,          // file: nothing is read from it
    FileUnnamed,           // file: has [IMD] but gives no module name
    ReadAsUtf8,            // file: valid UTF-8 without a byte-order mark, converted
    LostOnReading,         // file, count (line number), text (the line, UTF-8), characters
    MoreLostOnReading,     // file, count (lines beyond those named)
    EntryPassedOver,       // entry
    EntryNoted,            // entry: read, but not as its writer likely meant
    BankSelectUnsendable,  // entry
    LoadedNameBlank,       // file: the module name it gives holds only blanks (none given)
    FaultyName,            // place, name, controlCharacter, halfCharacter
    PlaceholderInName,     // place (ModuleName, Folder), name, text (the placeholder), held
    NameNotWritable,       // what, name, characters: the module's encoding lacks them
    ProposedOutputName,    // text: the file name (UTF-8)
    // Of .ins and MIDNAM files:
    NoDefinitionChosen,        // file, count (its definitions): none of them is converted (none
                               // named by `instruments`, or the file holds none)
    NoBankGiven,               // file, count (definitions converted): they give no bank (their
                               // lists missing, empty, or only of bare numbers; see the entries)
    EveryDefinitionConverted,  // file, count: more than one definition, all converted since none
                               // was named; `definitions` names them
    InstrumentNotFound,        // text: a name of `instruments` that no file's definition has
    // Of MIDNAM files (`what` is "MIDNAM" in the three kinds above for a MIDNAM file):
    XmlUnreadable,    // file, reason: not well-formed XML, or an encoding that cannot be read
                      // (with line and column); the file gives nothing
    ExpansionUnused,  // file: holds only an expansion's lists (ExtendingDeviceNames), and no bank
                      // of the files given uses them: the device's own file is needed too
};

// One thing a conversion found; the fields its kind names are set.
struct Finding {
    FindingKind kind;
    std::string file;
    std::string reason;
    std::string text;
    std::string name;  // in the code page of the names
    std::string what;
    std::u32string characters;
    size_t count = 0;
    NamePlace place = NamePlace::ModuleName;
    bool controlCharacter = false;
    bool halfCharacter = false;
    bool held = false;  // the name as read holds the placeholder (not only once filled)
    Reported entry{};
};

// Where a conversion stopped before its module was planned. Whether a file that could not be
// read, or a blank module name, fails a front end is the front end's choice (the findings say).
enum class ConversionStop {
    None,              // planned: the plan says whether the template lets it be written
    TooLarge,          // the load stopped at the size limit; `cause` says why (the findings
                       // are of the files read until then)
    LoadFailed,        // no file gave a module name
    TemplateNotFound,  // the program's folder, where the template is, cannot be found; `cause`
};

struct ConversionResult {
    std::unique_ptr<CModuleDef> module;  // the record, with the names given applied
    int namesCodePage = kShiftJisCodePage;
    bool loaded = false;  // some file gave a module name
    int files = 0;
    int filesRead = 0;
    int passedOver = 0;  // entries passed over (with keepEntries)
    ConversionStop stop = ConversionStop::None;
    std::string cause;
    std::string templatePath;  // the template planned with
    std::string proposedFileName;
    ExportResult plan;  // what Export will find, with stop None
    std::vector<Finding> findings;
    // Every definition of the .ins and MIDNAM files read, in file order, chosen or not.
    std::vector<DefinitionInfo> definitions;
    // The format of each file read, in the order given.
    std::vector<SourceFormat> formats;
};

// Converts as `options` says, writing nothing. The files are read one at a time, each once: a
// file's text is gone before the next is read.
ConversionResult Convert(const std::vector<std::string>& paths, const ConversionOptions& options);

}  // namespace mapweld
