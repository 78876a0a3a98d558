/*
 * Reads a module file's XML into a CModuleDef. The parser reports elements and text to
 * CModuleReader, which keeps a stack of the open elements: the place of the innermost decides what
 * a new element may be, and the current list, map, program and bank tell where its data goes. Key
 * names are gathered while a drum bank is open and become a kit when it closes. What is refused
 * goes to `leftAlone`. ReadModuleFileBytes then settles, from what the reader saw and how the
 * parse ended, whether this was a module file, and drops the module if it was not or if it broke.
 */
#include "convert/module_file.h"

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "platform/files.h"
#include "xml/xml_reader.h"

namespace mapweld {

namespace {

using xml::XmlElement;

// Where an element stands, as the reader sees it.
enum class Place {
    Root,     // ModuleData
    List,     // InstrumentList or DrumSetList
    Map,      // Map
    Program,  // PC
    Bank,     // Bank
    Leaf,     // Tone: anything inside it is left alone
    Skipped,  // inside an element left alone: not looked at
};

// An element whose end has not come yet. Its position is that of its start, so entries listed
// later, for text inside it or a program without banks, still point at the opening tag.
struct Open {
    Place place;
    std::string name;
    uint64_t line, column;
    bool textNoted = false;  // text inside it is listed once
};

// A number written as decimal digits only, at most `largest`.
bool ReadNumber(std::string_view text, unsigned largest, unsigned& value) {
    // Five digits at most keep the sum far from overflow: "00128" is read as 128, "000128" is
    // refused. An empty text is refused too. On failure `value` may already be changed, so callers
    // must not use it.
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= largest;
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Fills the ModuleFile it is given, which must outlive it. Each start that returns true pushes
// exactly one Open, also for refused elements, because OnEndElement pops one without looking at
// the name; a new branch must keep that balance.
class CModuleReader : public xml::CXmlHandler {
  public:
    explicit CModuleReader(ModuleFile& file) : m_file(file) {
        m_file.module = std::make_unique<CModuleDef>();
    }

    bool SawRoot() const { return m_sawRoot; }

    bool OnStartElement(const XmlElement& element) override {
        if (m_open.empty()) {
            // Returning false ends the parse before anything is stored; m_sawRoot stays false, and
            // so the file is judged not to be a module.
            if (element.name != kModuleRoot) return false;  // another kind of XML file
            m_sawRoot = true;
            Push(Place::Root, element);
            CModuleDef& module = *m_file.module;
            Take(element, {"Name", "Folder"});
            if (const std::string_view* name = element.Attribute("Name"))
                module.m_strName = std::string(*name);
            if (const std::string_view* folder = element.Attribute("Folder"))
                module.m_strFolder = std::string(*folder);
            return true;
        }
        const Place parent = m_open.back().place;
        // Inside an element left alone nothing more is listed: the entry for the outermost one
        // stands for all it holds.
        if (parent == Place::Skipped) {
            Push(Place::Skipped, element);
            return true;
        }
        switch (parent) {
            case Place::Root:
                if (element.name == "InstrumentList" || element.name == "DrumSetList") {
                    // Must be set before any Map is read, since Maps() picks the instrument or
                    // drum maps by it. It holds until the next list starts.
                    m_drums = element.name == "DrumSetList";
                    Take(element, {});
                    Push(Place::List, element);
                    return true;
                }
                break;
            case Place::List:
                if (element.name == "Map") {
                    Take(element, {"Name"});
                    m_pMap = Maps().GetMap(Value(element, "Name"));
                    Push(Place::Map, element);
                    return true;
                }
                break;
            case Place::Map:
                if (element.name == "PC") return StartProgram(element);
                break;
            case Place::Program:
                if (element.name == "Bank") return StartBank(element);
                break;
            case Place::Bank:
                if (element.name == "Tone" && m_drums) return StartTone(element);
                break;
            case Place::Leaf:
            case Place::Skipped:
                break;
        }
        // Reached by every element that does not fit its parent, such as a Tone in an instrument
        // bank or a Bank directly under a Map.
        Note(LeftAlone::Kind::Element, element, std::string(element.name));
        Push(Place::Skipped, element);
        return true;
    }

    bool OnEndElement(std::string_view) override {
        const Open open = std::move(m_open.back());
        m_open.pop_back();
        if (open.place == Place::Bank) EndBank();
        // Only accepted banks count, so a PC="5" whose one Bank has MSB="300" is listed twice: the
        // bank for its select, then the program, with value "5", as empty.
        if (open.place == Place::Program && m_nProgramBanks == 0) {
            m_file.leftAlone.push_back({LeftAlone::Kind::EmptyProgram, open.name, "",
                                        std::to_string(m_nProgram + 1), open.line, open.column});
        }
        return true;
    }

    // Blank text is the indentation between elements and is ignored. The parser may hand over one
    // run of text in pieces, or text may stand between several children; textNoted keeps that to
    // one entry per element.
    bool OnText(std::string_view text) override {
        if (m_open.empty() || IsBlank(text)) return true;
        Open& open = m_open.back();
        if (open.place == Place::Skipped || open.textNoted) return true;
        open.textNoted = true;
        m_file.leftAlone.push_back(
            {LeftAlone::Kind::Text, open.name, "", "", open.line, open.column});
        return true;
    }

  private:
    CInstMaps& Maps() { return m_drums ? m_file.module->m_drumMaps : m_file.module->m_instMaps; }

    // A missing attribute and an empty one look the same here; where the difference matters, as in
    // StartBank, the attribute is asked for directly.
    static std::string_view Value(const XmlElement& element, std::string_view name) {
        const std::string_view* value = element.Attribute(name);
        return value ? *value : std::string_view();
    }

    void Push(Place place, const XmlElement& element) {
        m_open.push_back(
            {place, std::string(element.name), element.position.line, element.position.column});
    }

    void Note(LeftAlone::Kind kind, const XmlElement& element, std::string name,
              std::string value = "") {
        m_file.leftAlone.push_back({kind, std::string(element.name), std::move(name),
                                    std::move(value), element.position.line,
                                    element.position.column});
    }

    // Lists the attributes of an element read that the model does not keep.
    void Take(const XmlElement& element, std::initializer_list<std::string_view> kept) {
        for (const xml::XmlAttribute& attribute : element.attributes) {
            bool known = false;
            for (std::string_view name : kept) known = known || attribute.name == name;
            if (!known)
                Note(LeftAlone::Kind::Attribute, element, std::string(attribute.name),
                     std::string(attribute.value));
        }
    }

    bool StartProgram(const XmlElement& element) {
        unsigned number = 0;
        const std::string_view written = Value(element, "PC");
        // The file counts programs from 1 and the model from 0: PC="1" goes to slot 0, PC="128" to
        // slot 127. A missing number reads as empty text and is refused like a wrong one, and the
        // banks inside are passed by.
        if (!ReadNumber(written, CInstMap::kProgramCount, number) || number == 0) {
            Note(LeftAlone::Kind::ProgramNumber, element, "PC", std::string(written));
            Push(Place::Skipped, element);
            return true;
        }
        Take(element, {"Name", "PC"});
        m_nProgram = static_cast<int>(number) - 1;
        m_programName = std::string(Value(element, "Name"));
        m_nProgramBanks = 0;
        Push(Place::Program, element);
        return true;
    }

    bool StartBank(const XmlElement& element) {
        // An attribute that is missing leaves its half at 255; one that is present but empty or
        // above 255 refuses the bank. MSB is tested first, so a bank with both halves wrong is
        // listed once, for MSB.
        unsigned select[2] = {255, 255};
        const char* names[2] = {"MSB", "LSB"};
        for (int i = 0; i < 2; ++i) {
            const std::string_view* written = element.Attribute(names[i]);
            if (!written || ReadNumber(*written, 255, select[i])) continue;
            Note(LeftAlone::Kind::BankSelect, element, names[i], std::string(*written));
            Push(Place::Skipped, element);
            return true;
        }
        Take(element, {"Name", "LSB", "MSB"});
        CPC& slot = m_pMap->m_pc[static_cast<size_t>(m_nProgram)];
        // Has to be asked before AddBankTo, which fills the slot. Only the slot's first bank can
        // set a program name: "Piano" over a first bank "Grand" is recorded, "Piano" over "Piano"
        // is not, and a later PC of the same number in this map adds none.
        const bool first = slot.IsEmpty();
        const std::string_view name = Value(element, "Name");
        m_pBank = Maps().AddBankTo(*m_pMap, static_cast<uint8_t>(select[0]),
                                   static_cast<uint8_t>(select[1]),
                                   static_cast<uint8_t>(m_nProgram), name);
        ++m_nProgramBanks;
        // A program is named by its first bank unless its file says otherwise.
        if (first && m_programName != name) m_file.programNames[&slot] = m_programName;
        // The array is reused from bank to bank, so the names of the bank before must go, or they
        // would turn up in this one's kit.
        for (std::string& tone : m_tones) tone.clear();
        m_bAnyTone = false;
        Push(Place::Bank, element);
        return true;
    }

    bool StartTone(const XmlElement& element) {
        unsigned key = 0;
        const std::string_view written = Value(element, "Key");
        if (!ReadNumber(written, CDrumKit::kCount - 1, key)) {
            Note(LeftAlone::Kind::KeyNumber, element, "Key", std::string(written));
            Push(Place::Skipped, element);
            return true;
        }
        Take(element, {"Name", "Key"});
        // A key given twice keeps its last name. A Tone with an empty name does not count as a
        // named key.
        m_tones[key] = std::string(Value(element, "Name"));
        m_bAnyTone = m_bAnyTone || !m_tones[key].empty();
        Push(Place::Leaf, element);
        return true;
    }

    // The bank's key names, as one kit shared by every bank of the file with the same names.
    void EndBank() {
        if (!m_bAnyTone) return;
        // The key names as one string: 36 "Kick" and 38 "Snare" give byte 36, "Kick", a zero, byte
        // 38, "Snare", a zero. XML text cannot hold a zero character, so two different sets never
        // give the same string.
        std::string key;
        for (size_t i = 0; i < m_tones.size(); ++i) {
            if (m_tones[i].empty()) continue;
            key += static_cast<char>(i);
            key += m_tones[i];
            key += '\0';
        }
        // A set not met before gets a null entry here, which is then filled through the reference.
        // The kit takes the name of the first bank that had these keys; later banks with the same
        // keys share it whatever their own name is.
        CDrumKit*& kit = m_kits[key];
        if (!kit) {
            kit = Maps().AddKit(m_pBank->m_strName);
            for (size_t i = 0; i < m_tones.size(); ++i) {
                if (!m_tones[i].empty()) Maps().SetTone(kit, i, m_tones[i]);
            }
        }
        CInstMaps::ShareKeyNames(m_pBank, kit);
    }

    ModuleFile& m_file;
    std::vector<Open> m_open;
    bool m_sawRoot = false;
    bool m_drums = false;
    CInstMap* m_pMap = nullptr;
    // Counted from 0, as the slots are; messages add 1 again.
    int m_nProgram = 0;
    std::string m_programName;
    size_t m_nProgramBanks = 0;
    CBank* m_pBank = nullptr;
    std::array<std::string, CDrumKit::kCount> m_tones;
    bool m_bAnyTone = false;
    std::unordered_map<std::string, CDrumKit*> m_kits;  // drum kits only: by their key names
};

// Whether a document that broke before its first element was a module file all the same: the
// root's name stands near its start (any encoding that keeps ASCII as it is).
bool NamesModuleRoot(std::string_view bytes) {
    // Needed when the parse fails before the first element, for instance on an encoding it does
    // not know: the handler was then never called. A root that starts after the first 4096 bytes
    // is not found.
    const std::string_view start = bytes.substr(0, 4096);
    return start.find(std::string("<") + kModuleRoot) != std::string_view::npos;
}

}  // namespace

ModuleFile ReadModuleFileBytes(std::string_view bytes) {
    ModuleFile file;
    CModuleReader reader(file);
    const xml::XmlResult result = xml::ParseXml(bytes, reader);
    // A root that was seen settles it, even if the document breaks further on. Otherwise the bytes
    // are searched, but only after a parse that failed by itself, not after one the reader stopped
    // over another root.
    const bool module =
        reader.SawRoot() || (result.outcome != xml::XmlOutcome::Stopped &&
                             result.outcome != xml::XmlOutcome::Parsed && NamesModuleRoot(bytes));
    if (!module) {
        file.outcome = ModuleFileOutcome::NotModule;
        file.module.reset();
        file.leftAlone.clear();
        file.programNames.clear();
        return file;
    }
    if (result.outcome == xml::XmlOutcome::Malformed ||
        result.outcome == xml::XmlOutcome::UnknownEncoding) {
        file.outcome = ModuleFileOutcome::Malformed;
        file.reason = xml::Describe(result);
        // The names are keyed by the addresses of slots inside the module, so they must go
        // whenever it goes. `leftAlone` stays, holding what was listed up to the break.
        file.module.reset();
        file.programNames.clear();
        return file;
    }
    file.outcome = ModuleFileOutcome::Read;
    return file;
}

ModuleFile ReadModuleFile(const std::string& path) {
    std::string bytes;
    ModuleFile file;
    // On failure `reason` is filled by the read and `module` stays null.
    if (!ReadWholeFile(path, bytes, file.reason)) {
        file.outcome = ModuleFileOutcome::Unreadable;
        return file;
    }
    return ReadModuleFileBytes(bytes);
}

}  // namespace mapweld
