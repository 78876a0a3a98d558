// The MIDNAM document read into its compact form: one pass over the elements, with a stack of
// what each open element is, so that an element is taken only where it means something (a
// ControlChange in a bank's MIDICommands, a Note in a NoteNameList or its NoteGroup) and whole
// subtrees the module does not take are skipped.
#include "midnam/midnam_file.h"

#include <algorithm>
#include <limits>

#include "platform/codepage.h"

namespace mapweld {

namespace {

// Turns MIDNAM XML into flat arrays of devices, name sets, banks, lists, patches and notes, with
// their strings pooled in one text buffer. CMidnamFile::Parse hands a CMidnamParse handler to the
// XML parser. Each start event goes through Open, which may append a record and gives the Kind to
// push; child elements then fill in the record appended last. Each end event pops that Kind and
// goes to Close, which settles what can be known only once the children are read. Parents refer to
// their children by first index and count, so records must be appended in document order.
enum class Kind : uint8_t {
    Skipped,  // an element the module takes nothing of, with everything in it
    Root,
    Device,     // MasterDeviceNames
    Extending,  // ExtendingDeviceNames: its lists only
    Standard,   // StandardDeviceMode: its lists only
    Manufacturer,
    Model,
    Set,
    Bank,
    BankCommands,
    PatchList,
    Patch,
    PatchCommands,
    NoteList,  // a NoteNameList or a NoteGroup in one
};

// A MIDI data byte written in decimal, blanks around it allowed; kInvalid otherwise.
int16_t DataByte(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    // At most three digits are taken, which keeps the sum below 1000 and so needs no overflow
    // check. It also turns down padded numbers: " 64 " gives 64, but "0064" gives kInvalid.
    if (begin == end || end - begin > 3) return kInvalid;
    int value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return kInvalid;
        value = value * 10 + (text[i] - '0');
    }
    // Three digits can still pass the range: "127" is taken, "128" is not. Callers that test for a
    // result below zero rely on kInvalid being negative.
    return value <= 127 ? static_cast<int16_t>(value) : kInvalid;
}

// ASCII reads the same in every code page the names may be in (they are ASCII-compatible).
bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    // Line ends count as blank here, unlike in DataByte, because element text may be broken over
    // lines. The result is a view into the argument, so it must be used while that string is
    // unchanged.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

class CMidnamParse : public xml::CXmlHandler {
  public:
    CMidnamParse(CMidnamFile& file, int codePage, size_t keptLost)
        : m_file(file), m_codePage(codePage), m_keptLost(keptLost) {}

    bool OnStartElement(const xml::XmlElement& element) override {
        // The Kind on top of the stack is that of the enclosing element, since nothing has been
        // pushed for this one yet.
        const Kind parent = m_stack.empty() ? Kind::Skipped : m_stack.back();
        if (m_stack.empty()) {
            m_file.m_midnam = element.name == "MIDINameDocument";
            // Another root is refused before anything is pushed, so the file keeps m_midnam false
            // and has no records.
            if (!m_file.m_midnam) return false;
            m_stack.push_back(Kind::Root);
            return true;
        }
        // Exactly one entry is pushed per element, skipped ones included, so that the pop in
        // OnEndElement matches. Under a skipped parent the name is not even looked at, which is
        // how a whole subtree drops out.
        m_stack.push_back(parent == Kind::Skipped ? Kind::Skipped : Open(parent, element));
        return true;
    }

    bool OnEndElement(std::string_view) override {
        // Needs an entry on the stack, so each call must pair with a start that returned true.
        const Kind kind = m_stack.back();
        m_stack.pop_back();
        Close(kind);
        return true;
    }

    bool OnText(std::string_view text) override {
        const Kind kind = m_stack.empty() ? Kind::Skipped : m_stack.back();
        // Text is appended because it may come in several pieces. Text inside a child element is
        // left out, as the child is on the stack as Skipped: "AB", a child holding "x", then "C"
        // gathers "ABC".
        if (kind == Kind::Manufacturer || kind == Kind::Model) m_gathered += text;
        return true;
    }

  private:
    static MidnamPlace Place(const xml::XmlElement& element) {
        const auto narrow = [](uint64_t n) {
            // Positions too large for 32 bits stay at the maximum instead of wrapping round to a
            // small, misleading number.
            return static_cast<uint32_t>(
                std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max()));
        };
        return {narrow(element.position.line), narrow(element.position.column)};
    }

    MidnamText Store(std::string_view text) {
        // The start is the pool's size before the append: with 10 bytes in the pool, "Piano"
        // becomes start 10, length 5. Offsets stay valid when the pool grows and moves, which
        // views into it would not.
        MidnamText stored{static_cast<uint32_t>(m_file.m_text.size()),
                          static_cast<uint32_t>(text.size())};
        m_file.m_text += text;
        return stored;
    }

    // A name of the module, converted to the code page of the names.
    MidnamText StoreName(std::string_view utf8, const MidnamPlace& place) {
        // Text that needs no conversion is stored as it stands, and nothing can be lost from it.
        if (m_codePage == kUtf8CodePage || IsAscii(utf8)) return Store(utf8);
        std::u32string lacking;
        const MidnamText stored = Store(Utf8ToCodePage(utf8, m_codePage, &lacking));
        NoteLost(utf8, place, lacking);
        return stored;
    }

    // A name that is kept in UTF-8 until it is filed: what the code page lacks of it.
    void CheckName(std::string_view utf8, const MidnamPlace& place) {
        if (m_codePage == kUtf8CodePage || IsAscii(utf8)) return;
        std::u32string lacking;
        // The converted text is dropped; the call is made only to fill `lacking`.
        Utf8ToCodePage(utf8, m_codePage, &lacking);
        NoteLost(utf8, place, lacking);
    }

    void NoteLost(std::string_view utf8, const MidnamPlace& place, const std::u32string& lacking) {
        // The order of the two tests matters: a name that lost nothing is not counted, while each
        // lossy name is, even past the limit. With a limit of 2 and five lossy names, the count is
        // 5 and two are kept.
        if (lacking.empty() || m_file.lost.count++ >= m_keptLost) return;
        std::u32string once;
        // Each lacking character is listed once, in the order of first appearance.
        for (const char32_t c : lacking) {
            if (once.find(c) == std::u32string::npos) once += c;
        }
        m_file.lost.first.push_back({place.line, std::string(utf8), once});
    }

    std::string_view Attribute(const xml::XmlElement& element, std::string_view name) const {
        // A missing attribute and an empty one look the same to the caller. Code that must tell
        // them apart, as OpenPatch does for ProgramChange, asks the element itself.
        const std::string_view* value = element.Attribute(name);
        return value ? *value : std::string_view();
    }

    // What the element is inside `parent`, with what it holds stored.
    Kind Open(Kind parent, const xml::XmlElement& element) {
        const std::string_view name = element.name;
        switch (parent) {
            case Kind::Root:
                if (name == "MasterDeviceNames") {
                    MidnamDevice device;
                    // The device's sets start at the next free index: if three sets are stored
                    // already, firstSet is 3. The range stays unbroken because no device opens
                    // inside another.
                    device.firstSet = static_cast<uint32_t>(m_file.sets.size());
                    device.place = Place(element);
                    m_file.devices.push_back(device);
                    // The flags belong to the device now open, so each device gets its own first
                    // Manufacturer and Model.
                    m_manufacturer = m_model = false;
                    return Kind::Device;
                }
                if (name == "ExtendingDeviceNames") {
                    m_file.m_extending = true;
                    return Kind::Extending;
                }
                if (name == "StandardDeviceMode") return Kind::Standard;
                return Kind::Skipped;
            case Kind::Device:
            case Kind::Extending:
            case Kind::Standard:
                if (name == "PatchNameList") return OpenPatchList(element, parent);
                if (name == "NoteNameList") {
                    MidnamNoteList list;
                    list.name = Store(Attribute(element, "Name"));
                    list.firstNote = static_cast<uint32_t>(m_file.notes.size());
                    list.place = Place(element);
                    list.extending = parent == Kind::Extending;
                    m_file.noteLists.push_back(list);
                    return Kind::NoteList;
                }
                if (parent != Kind::Device) return Kind::Skipped;
                if (name == "Manufacturer" && !m_manufacturer) {
                    // Manufacturer and Model share this buffer. That works because neither can be
                    // open inside the other, and each clears it on opening.
                    m_gathered.clear();
                    m_gatheredAt = Place(element);
                    return Kind::Manufacturer;
                }
                if (name == "Model" && !m_model) {
                    m_gathered.clear();
                    m_gatheredAt = Place(element);
                    return Kind::Model;
                }
                if (name == "ChannelNameSet") {
                    MidnamSet set;
                    set.name = Store(Attribute(element, "Name"));
                    // The set's name was stored in UTF-8, so its losses are noted here, while the
                    // place is at hand.
                    CheckName(Attribute(element, "Name"), Place(element));
                    set.firstBank = static_cast<uint32_t>(m_file.banks.size());
                    set.place = Place(element);
                    m_file.sets.push_back(set);
                    ++m_file.devices.back().setCount;
                    return Kind::Set;
                }
                return Kind::Skipped;
            case Kind::Set:
                if (name == "UsesNoteNameList") {
                    MidnamSet& set = m_file.sets.back();
                    set.noteList = Store(Attribute(element, "Name"));
                    set.usesNoteList = true;
                } else if (name == "PatchBank") {
                    MidnamBank bank;
                    bank.name = Store(Attribute(element, "Name"));
                    bank.place = Place(element);
                    m_file.banks.push_back(bank);
                    ++m_file.sets.back().bankCount;
                    return Kind::Bank;
                }
                return Kind::Skipped;
            case Kind::Bank:
                if (name == "MIDICommands") return Kind::BankCommands;
                if (name == "UsesPatchNameList") {
                    MidnamBank& bank = m_file.banks.back();
                    bank.usesList = Store(Attribute(element, "Name"));
                    bank.usesPatchList = true;
                    return Kind::Skipped;
                }
                if (name == "PatchNameList") {
                    // The index is taken before OpenPatchList appends the list: with four lists
                    // stored, inlineList is 4, the slot the new list gets. Swapping the two steps
                    // would point one past it.
                    m_file.banks.back().inlineList = static_cast<int32_t>(m_file.patchLists.size());
                    return OpenPatchList(element, parent);
                }
                return Kind::Skipped;
            case Kind::BankCommands:
                if (name == "ControlChange") {
                    MidnamBank& bank = m_file.banks.back();
                    Control(element, bank.msb, bank.lsb, bank.value);
                }
                return Kind::Skipped;
            case Kind::PatchList:
                if (name == "UsesNoteNameList") {
                    // The open list is found through m_lists, the same index OpenPatch uses to
                    // count its patches.
                    MidnamPatchList& list = m_file.patchLists[m_lists.back()];
                    list.noteList = Store(Attribute(element, "Name"));
                    list.usesNoteList = true;
                } else if (name == "Patch") {
                    OpenPatch(element);
                    return Kind::Patch;
                }
                return Kind::Skipped;
            case Kind::Patch:
                if (name == "UsesNoteNameList") {
                    MidnamPatch& patch = m_file.patches.back();
                    patch.noteList = Store(Attribute(element, "Name"));
                    patch.usesNoteList = true;
                } else if (name == "PatchMIDICommands") {
                    return Kind::PatchCommands;
                }
                return Kind::Skipped;
            case Kind::PatchCommands: {
                MidnamPatch& patch = m_file.patches.back();
                if (name == "ControlChange") {
                    Control(element, patch.msb, patch.lsb, patch.value);
                } else if (name == "ProgramChange") {
                    const std::string_view number = Attribute(element, "Number");
                    // This is read after the Patch's own ProgramChange attribute and replaces it,
                    // even when the new number is invalid. The faulty text is kept in `value`.
                    patch.program = DataByte(number);
                    if (patch.program == kInvalid) patch.value = Store(number);
                }
                return Kind::Skipped;
            }
            case Kind::NoteList:
                // A group goes by the same Kind as its list, so its notes, and those of groups
                // within it, join the enclosing list in document order. Close does nothing for
                // this Kind, so the end of a group does not end the list.
                if (name == "NoteGroup") return Kind::NoteList;
                if (name == "Note") OpenNote(element);
                return Kind::Skipped;
            // Children of a Manufacturer or Model are not taken. Skipped does not get here, as
            // OnStartElement deals with it first.
            case Kind::Skipped:
            case Kind::Manufacturer:
            case Kind::Model:
                break;
        }
        return Kind::Skipped;
    }

    Kind OpenPatchList(const xml::XmlElement& element, Kind parent) {
        MidnamPatchList list;
        list.name = Store(Attribute(element, "Name"));
        list.firstPatch = static_cast<uint32_t>(m_file.patches.size());
        list.place = Place(element);
        list.extending = parent == Kind::Extending;
        // The index is that of the list appended on the next line, so this must come first. Close
        // takes it off again when the list ends.
        m_lists.push_back(m_file.patchLists.size());
        m_file.patchLists.push_back(list);
        return Kind::PatchList;
    }

    void OpenPatch(const xml::XmlElement& element) {
        MidnamPatch patch;
        patch.place = Place(element);
        const std::string_view* name = element.Attribute("Name");
        patch.name = StoreName(name ? *name : std::string_view(), patch.place);
        const std::string_view* program = element.Attribute("ProgramChange");
        // Without the attribute the program keeps its initial value, which a ProgramChange in
        // PatchMIDICommands may still set. Close judges the outcome.
        if (program) {
            patch.program = DataByte(*program);
            if (patch.program == kInvalid) patch.value = Store(*program);
        }
        // The patch is filed before its children are read, since they reach it as the last of
        // `patches`.
        m_file.patches.push_back(patch);
        ++m_file.patchLists[m_lists.back()].patchCount;
    }

    void OpenNote(const xml::XmlElement& element) {
        MidnamNote note;
        note.place = Place(element);
        const std::string_view number = Attribute(element, "Number");
        const int16_t key = DataByte(number);
        const std::string_view name = Attribute(element, "Name");
        // A faulty note is still filed and counted, with its number as written. A bad number takes
        // precedence over a missing name, so "200" without a name is NoteOutOfRange.
        if (key < 0) {
            note.fault = MidnamFault::NoteOutOfRange;
            note.value = Store(number);
        } else {
            note.key = static_cast<uint8_t>(key);
            if (name.empty()) {
                note.fault = MidnamFault::NoteNameless;
                note.value = Store(number);
            }
        }
        note.name = StoreName(name, note.place);
        m_file.notes.push_back(note);
        ++m_file.noteLists.back().noteCount;
    }

    // ControlChange 0 or 32 of bank select into `msb` or `lsb`; other controls are not ours.
    void Control(const xml::XmlElement& element, int16_t& msb, int16_t& lsb, MidnamText& fault) {
        const int16_t control = DataByte(Attribute(element, "Control"));
        // A control number that DataByte rejects leaves here too, without a fault.
        if (control != 0 && control != 32) return;
        const std::string_view text = Attribute(element, "Value");
        const int16_t value = DataByte(text);
        // Only the first bad value with any text is kept. The number is assigned below even when
        // invalid, so that Close can see it; of several changes to the same control, the last one
        // counts.
        if (value == kInvalid && fault.length == 0) fault = Store(text);
        (control == 0 ? msb : lsb) = value;
    }

    void Close(Kind kind) {
        switch (kind) {
            case Kind::Manufacturer:
                // Trimming waits for the end of the element, when all pieces of the text are in.
                m_file.devices.back().manufacturer = Store(Trimmed(m_gathered));
                CheckName(Trimmed(m_gathered), m_gatheredAt);
                // Set even when the text was empty, so an empty first Manufacturer still shuts out
                // a later one.
                m_manufacturer = true;
                break;
            case Kind::Model:
                m_file.devices.back().model = Store(Trimmed(m_gathered));
                CheckName(Trimmed(m_gathered), m_gatheredAt);
                m_model = true;
                break;
            case Kind::PatchList:
                m_lists.pop_back();
                break;
            case Kind::Patch: {
                MidnamPatch& patch = m_file.patches.back();
                // Judged only at the end, because PatchMIDICommands may have changed the program
                // and both controls. One fault is kept, in the order program, control, name:
                // ProgramChange "200" on a nameless patch, with no commands, gives
                // ProgramOutOfRange.
                if (patch.program < 0 || patch.msb == kInvalid || patch.lsb == kInvalid) {
                    patch.fault = patch.program < 0 ? MidnamFault::ProgramOutOfRange
                                                    : MidnamFault::ControlOutOfRange;
                } else if (patch.name.length == 0) {
                    patch.fault = MidnamFault::PatchNameless;
                }
                break;
            }
            default:
                break;
        }
    }

    // Held by reference and filled in place, so the file must outlive the handler.
    CMidnamFile& m_file;
    int m_codePage;
    // One Kind per open element, the root first.
    std::vector<Kind> m_stack;
    std::vector<size_t> m_lists;  // the patch lists open, innermost last
    size_t m_keptLost;
    std::string m_gathered;       // the text of a Manufacturer or Model
    MidnamPlace m_gatheredAt;     // where it starts
    bool m_manufacturer = false;  // the device's first Manufacturer and Model were read
    bool m_model = false;
};

CMidnamFile CMidnamFile::Parse(std::string_view bytes, int codePage, size_t keptLost) {
    CMidnamFile file;
    CMidnamParse parse(file, codePage, keptLost);
    // The outcome is kept beside whatever was read, so records taken before a failed parse remain
    // in the file, and a caller has to consult the result before relying on them.
    file.m_result = xml::ParseXml(bytes, parse);
    return file;
}

}  // namespace mapweld
