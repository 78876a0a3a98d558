// The MIDNAM reader on arbitrary documents (up to four files per input): it must not crash, and
// wherever both our parser and libxml2 read every file, the module must be what a slow, obvious
// second reader makes of libxml2's tree by the rules: each device's channel name sets in order,
// a set whose banks come out as an earlier set's filed once, maps named after the model (and the
// set, when more than one gives banks), programs ascending and the banks of a program in order.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "midnam/midnam_file.h"
#include "midnam/midnam_loader.h"
#include "platform/codepage.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

// ---- the second reader: libxml2's tree, walked by the rules ----

using Node = const xmlNode*;

// Comments and text nodes carry names of their own in libxml2, so the type is tested before the
// name. The name is the local one, without a namespace prefix.
bool Is(Node node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

// Direct children only, in document order. Callers lean on that order where the last of several
// elements wins and where banks are filed one after another.
std::vector<Node> Children(Node node, const char* name) {
    std::vector<Node> found;
    for (Node child = node->children; child; child = child->next) {
        if (Is(child, name)) found.push_back(child);
    }
    return found;
}

// A missing attribute gives nullopt and an empty one gives "". Bank needs the difference: a patch
// without ProgramChange may still get its program from its commands.
std::optional<std::string> Attribute(Node node, const char* name) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (std::string_view(reinterpret_cast<const char*>(a->name)) != name) continue;
        // The call returns a fresh string that must be released with xmlFree, or null when the
        // attribute has no content. The text is copied out before the release.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

std::string AttributeOr(Node node, const char* name) { return Attribute(node, name).value_or(""); }

// The text right inside the element (not that of elements in it), trimmed.
std::string OwnText(Node node) {
    // Pieces on both sides of a child element or comment are joined before the trimming, so blanks
    // between them stay.
    std::string text;
    for (Node child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(child->content);
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A data byte 0 to 127 in decimal, blanks around it allowed.
std::optional<int> DataByte(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const std::string digits = text.substr(begin, end - begin + 1);
    // The limit of three digits comes before std::stoi, which therefore cannot overflow. "007"
    // reads as 7, "0007" is refused for its length, and "128" passes here but fails the range test
    // below.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const int value = std::stoi(digits);
    if (value > 127) return std::nullopt;
    return value;
}

// The nodes belong to the xmlDoc they were read from, so a File is good only while that document
// lives.
struct File {
    Node root;
    std::vector<Node> patchLists;  // in document order, inline ones too
    std::vector<Node> noteLists;
};

// Lists are kept in document order because Find takes the first of a name. In a device holding
// list A, a set whose bank has list B inside, then list C, the order is A, B, C. Lists inside
// banks are gathered only under MasterDeviceNames.
void GatherLists(Node holder, File& file) {
    for (Node child = holder->children; child; child = child->next) {
        if (Is(child, "PatchNameList")) file.patchLists.push_back(child);
        if (Is(child, "NoteNameList")) file.noteLists.push_back(child);
        if (Is(holder, "MasterDeviceNames") && Is(child, "ChannelNameSet")) {
            for (Node bank : Children(child, "PatchBank")) {
                for (Node list : Children(bank, "PatchNameList")) file.patchLists.push_back(list);
            }
        }
    }
}

// One bank as it comes out.
struct Out {
    int program;
    // 255 cannot clash with a real bank number, since DataByte lets nothing above 127 through.
    int msb, lsb;  // 255: none
    std::string name;
    bool drum;
    std::array<std::string, 128> keys;
    // Device compares whole sets with this. The key names count too, so two sets with the same
    // programs but different drum keys stay distinct.
    bool operator==(const Out& o) const {
        return program == o.program && msb == o.msb && lsb == o.lsb && name == o.name &&
               drum == o.drum && keys == o.keys;
    }
};

class CObvious {
  public:
    // Only a reference is kept: the files, and the documents behind their nodes, must outlive this
    // object.
    explicit CObvious(const std::vector<File>& files) : m_files(files) {}

    // Every device's sets into `module`, as the rules say.
    void Load(CModuleDef& module) {
        // File order, then device order, decides the order of filing, and which device names the
        // module.
        for (size_t f = 0; f < m_files.size(); ++f) {
            for (Node device : Children(m_files[f].root, "MasterDeviceNames"))
                Device(f, device, module);
        }
    }

  private:
    // The list of that name: in the file that names it first, then the first of all files.
    Node Find(size_t f, const std::string& name, bool patch, size_t* in = nullptr) const {
        const auto lists = [&](size_t i) -> const std::vector<Node>& {
            return patch ? m_files[i].patchLists : m_files[i].noteLists;
        };
        // The naming file is searched first, so a list there wins over one of the same name in an
        // earlier file. The second pass may cover that file again without harm, as it has already
        // missed. When nothing is found, `in` is left as it was.
        for (Node list : lists(f)) {
            if (AttributeOr(list, "Name") == name) {
                if (in) *in = f;
                return list;
            }
        }
        for (size_t i = 0; i < m_files.size(); ++i) {
            for (Node list : lists(i)) {
                if (AttributeOr(list, "Name") == name) {
                    if (in) *in = i;
                    return list;
                }
            }
        }
        return nullptr;
    }

    // The name the last UsesNoteNameList child gives, if there is one.
    static std::optional<std::string> UsesNotes(Node node) {
        std::optional<std::string> name;
        // An element without a Name still gives "", not nullopt. It therefore counts as naming a
        // note list and makes the patch a drum one.
        for (Node uses : Children(node, "UsesNoteNameList")) name = AttributeOr(uses, "Name");
        return name;
    }

    // Groups are walked where they stand, at any nesting, so a later note for the same key
    // replaces an earlier one. A note with an unreadable number or an empty name leaves its key
    // untouched.
    static void Notes(Node list, std::array<std::string, 128>& keys) {
        for (Node child = list->children; child; child = child->next) {
            if (Is(child, "NoteGroup")) Notes(child, keys);
            if (!Is(child, "Note")) continue;
            const std::optional<int> key = DataByte(AttributeOr(child, "Number"));
            const std::string name = AttributeOr(child, "Name");
            if (key && !name.empty()) keys[static_cast<size_t>(*key)] = name;
        }
    }

    // The bank select that ControlChange 0 and 32 children of `commands` give.
    static void Controls(Node commands, std::optional<int>& msb, std::optional<int>& lsb, bool& bad,
                         bool& msbGiven, bool& lsbGiven) {
        // The results live with the caller and carry over from one commands element to the next,
        // the last value for each control winning. An unreadable value clears the earlier one but
        // still counts as given.
        for (Node change : Children(commands, "ControlChange")) {
            const std::optional<int> control = DataByte(AttributeOr(change, "Control"));
            if (!control || (*control != 0 && *control != 32)) continue;
            const std::optional<int> value = DataByte(AttributeOr(change, "Value"));
            (*control == 0 ? msb : lsb) = value;
            (*control == 0 ? msbGiven : lsbGiven) = true;
        }
        // Judged afresh from the final state, so a later good value mends an earlier bad one:
        // control 0 with "200" sets bad, and a following control 0 with "5" clears it.
        bad = (msbGiven && !msb) || (lsbGiven && !lsb);
    }

    // The banks one PatchBank gives.
    std::vector<Out> Bank(size_t f, Node bank, const std::optional<std::string>& setNotes) const {
        std::optional<int> msb, lsb;
        bool bad = false, msbGiven = false, lsbGiven = false;
        for (Node commands : Children(bank, "MIDICommands"))
            Controls(commands, msb, lsb, bad, msbGiven, lsbGiven);
        // A select that was given but cannot be read drops the whole bank, even if its patches
        // send selects of their own.
        if (bad) return {};
        Node list = nullptr;
        size_t listFile = f;
        // A list inside the bank beats any list named by reference, and its file is then the
        // bank's own. The reference is looked up only when there is none inside.
        for (Node own : Children(bank, "PatchNameList")) list = own;
        if (!list) {
            std::optional<std::string> uses;
            for (Node u : Children(bank, "UsesPatchNameList")) uses = AttributeOr(u, "Name");
            if (uses) list = Find(f, *uses, true, &listFile);
        }
        if (!list) return {};
        // The bank's own select counts only as a pair. A bank that gives control 0 alone leaves
        // its patches at 255 and 255, except for what they send themselves.
        const bool sent = msbGiven && lsbGiven;
        const std::optional<std::string> listNotes = UsesNotes(list);
        std::vector<Out> outs;
        for (Node patch : Children(list, "Patch")) {
            // The attribute is only the starting value: the last ProgramChange element among the
            // patch's commands replaces it. If that element lacks a Number, the text becomes ""
            // and the patch is dropped.
            std::optional<std::string> programText = Attribute(patch, "ProgramChange");
            std::optional<int> patchMsb, patchLsb;
            bool badPatch = false, pm = false, pl = false;
            for (Node commands : Children(patch, "PatchMIDICommands")) {
                bool b = false;
                Controls(commands, patchMsb, patchLsb, b, pm, pl);
                for (Node change : Children(commands, "ProgramChange"))
                    programText = AttributeOr(change, "Number");
            }
            // Set from the flags after all commands have run. It also guards the dereferences
            // below: past the check, a given half always has a value.
            badPatch = (pm && !patchMsb) || (pl && !patchLsb);
            const std::optional<int> program = programText ? DataByte(*programText) : std::nullopt;
            const std::string name = AttributeOr(patch, "Name");
            if (!program || badPatch || name.empty()) continue;
            Out out;
            out.program = *program;
            // Each half is chosen by itself. With a bank select of 1 and 2, a patch sending only
            // control 32 with 7 comes out as 1 and 7; if the bank had given only control 0, it
            // would be 255 and 7.
            out.msb = pm ? *patchMsb : sent ? *msb : 255;
            out.lsb = pl ? *patchLsb : sent ? *lsb : 255;
            out.name = name;
            // The nearest note list: the patch's, its list's, the set's.
            std::optional<std::string> notes = UsesNotes(patch);
            // A note list name is looked up from the file it was written in. For a patch list
            // borrowed from another file, names from the patch or the list start there, while the
            // set's name starts in the device's file.
            size_t namedIn = listFile;
            if (!notes) notes = listNotes;
            if (!notes) {
                notes = setNotes;
                namedIn = f;
            }
            // Naming a note list is enough to make a drum bank. If no such list is found, the bank
            // stays a drum one with all 128 key names empty.
            out.drum = notes.has_value();
            if (notes) {
                if (Node kit = Find(namedIn, *notes, false)) Notes(kit, out.keys);
            }
            outs.push_back(std::move(out));
        }
        return outs;
    }

    void Device(size_t f, Node device, CModuleDef& module) {
        std::vector<Node> manufacturers = Children(device, "Manufacturer");
        std::vector<Node> models = Children(device, "Model");
        const std::string make = manufacturers.empty() ? "" : OwnText(manufacturers[0]);
        const std::string model = models.empty() ? "" : OwnText(models[0]);
        std::string name = make + (!make.empty() && !model.empty() ? " " : "") + model;
        if (name.empty()) name = "MIDNAM device";
        // Maps take the model alone, without the manufacturer. Without a model they take the full
        // name, which by now is the manufacturer or the fallback.
        const std::string mapModel = model.empty() ? name : model;
        // Each set's banks, each bank what it gives (a bank that gives nothing is no part of it).
        std::vector<std::vector<std::vector<Out>>> sets;
        std::vector<Node> setNodes = Children(device, "ChannelNameSet");
        for (Node set : setNodes) {
            const std::optional<std::string> notes = UsesNotes(set);
            std::vector<std::vector<Out>> banks;
            for (Node bank : Children(set, "PatchBank")) {
                std::vector<Out> outs = Bank(f, bank, notes);
                // Dropped here so that a bank giving nothing cannot make two otherwise equal sets
                // compare as different.
                if (!outs.empty()) banks.push_back(std::move(outs));
            }
            // Pushed even when empty, so that sets[i] and setNodes[i] stay the same set; the map
            // name below relies on it.
            sets.push_back(std::move(banks));
        }
        std::vector<bool> repeats(sets.size(), false);
        size_t distinct = 0;
        for (size_t i = 0; i < sets.size(); ++i) {
            // Compared only with sets that are not repeats themselves. For sets A, B, A the third
            // is marked and distinct ends at 2. The comparison keeps bank boundaries, so the same
            // patches split differently are no repeat.
            for (size_t k = 0; k < i && !repeats[i]; ++k)
                repeats[i] = !repeats[k] && sets[k] == sets[i];
            if (!repeats[i] && !sets[i].empty()) ++distinct;
        }
        size_t giving = 0;
        // A second pass, because the first map name already depends on the final count of distinct
        // sets.
        for (size_t i = 0; i < sets.size(); ++i) {
            if (repeats[i] || sets[i].empty()) continue;
            ++giving;
            std::string mapName = mapModel;
            if (distinct > 1) {
                // An unnamed set gets its place among the sets filed, not among all sets. For
                // model M with a set "Live", an empty set and an unnamed one, the maps are "M
                // (Live)" and "M (2)".
                const std::string setName = AttributeOr(setNodes[i], "Name");
                mapName += " (" + (setName.empty() ? std::to_string(giving) : setName) + ")";
            }
            for (const std::vector<Out>& bank : sets[i]) {
                for (const Out& out : bank) {
                    CInstMaps& maps = out.drum ? module.m_drumMaps : module.m_instMaps;
                    CBank* filed = maps.AddBank(mapName, static_cast<uint8_t>(out.msb),
                                                static_cast<uint8_t>(out.lsb),
                                                static_cast<uint8_t>(out.program), out.name);
                    if (!out.drum) continue;
                    // Each drum bank gets a kit built in full here, with unnamed keys set to "",
                    // before it is tied to the bank just filed.
                    CDrumKit* kit = module.m_drumMaps.AddKit("");
                    for (size_t key = 0; key < 128; ++key)
                        module.m_drumMaps.SetTone(kit, key, out.keys[key]);
                    CInstMaps::ShareKeyNames(filed, kit);
                }
            }
            // Reached only for a set that gives banks, so a device without any never names the
            // module. The name is never empty, so the first one stays.
            if (module.m_strName.empty()) module.m_strName = name;
        }
    }

    const std::vector<File>& m_files;
};

// ---- the comparison ----

struct Doc {
    // Owned here, so every early return of the fuzz target frees the trees read so far. A copy
    // would free the same tree twice; the vector is made at its full size and never grows.
    xmlDoc* doc = nullptr;
    ~Doc() {
        if (doc) xmlFreeDoc(doc);
    }
};

void Silent(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, on the first input. Broken documents are the usual case here, so
    // libxml2's messages are sent to a function that drops them.
    static const bool initialised = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, Silent);
        fuzzing::KeepConvertersLoaded();
        return true;
    }();
    (void)initialised;
    const std::vector<std::string> texts = fuzzing::SplitFiles(data, size);
    // Held by pointer because `sources` keeps raw addresses: the parsed files must not move when
    // this vector grows.
    std::vector<std::unique_ptr<mapweld::CMidnamFile>> parsed;
    std::vector<mapweld::MidnamSource> sources;
    bool allRead = true;
    for (size_t i = 0; i < texts.size(); ++i) {
        parsed.push_back(std::make_unique<mapweld::CMidnamFile>(
            mapweld::CMidnamFile::Parse(texts[i], mapweld::kUtf8CodePage)));
        sources.push_back({"f" + std::to_string(i), parsed.back().get()});
        // Parse stands outside the condition, so an unreadable file does not stop the others from
        // being parsed and loaded; it only rules out the comparison.
        allRead = allRead && parsed.back()->Readable();
    }
    const std::vector<mapweld::MidnamDeviceInfo> devices = mapweld::MidnamDevices(sources);
    CModuleDef ours;
    LoadBudget budget;
    mapweld::LoadMidnamFiles(sources, std::vector<bool>(devices.size(), true),
                             mapweld::kUtf8CodePage, ours, nullptr, budget);
    // The counts --list shows are those of the load.
    size_t patches = 0, kits = 0;
    for (const mapweld::MidnamDeviceInfo& device : devices) {
        patches += device.patches;
        kits += device.kits;
    }
    if (patches != ours.m_instMaps.BankCount() || kits != ours.m_drumMaps.BankCount())
        Fail("the devices' counts differ from the banks filed");

    // The second reader only where both parsers read every file alike: UTF-8 without a document
    // type (whose entities and defaults the two parsers may treat differently).
    if (!allRead) return 0;
    std::vector<Doc> docs(texts.size());
    std::vector<File> files;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        // Plain text searches that would rather skip too much: the word "encoding" even inside a
        // patch name ends the comparison for this input.
        if (text.find("<!DOCTYPE") != std::string::npos ||
            text.find("encoding") != std::string::npos || text.find('\0') != std::string::npos ||
            mapweld::FindByteOrderMark(text))
            return 0;
        docs[i].doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // A document only libxml2 refuses is no failure. One such file ends the whole comparison,
        // as names may be looked up across files.
        if (!docs[i].doc) return 0;
        Node root = xmlDocGetRootElement(docs[i].doc);
        if (!root || !Is(root, "MIDINameDocument")) return 0;
        File file{root, {}, {}};
        // All three kinds of element supply lists, but only MasterDeviceNames is later loaded as a
        // device.
        for (Node child = root->children; child; child = child->next) {
            if (Is(child, "MasterDeviceNames") || Is(child, "ExtendingDeviceNames") ||
                Is(child, "StandardDeviceMode"))
                GatherLists(child, file);
        }
        files.push_back(std::move(file));
    }
    CModuleDef obvious;
    CObvious(files).Load(obvious);
    const std::string a = fuzzing::DumpModule(ours), b = fuzzing::DumpModule(obvious);
    if (a != b)
        Fail("the module differs from the second reader's:\n" + Shown(a) + "\n--\n" + Shown(b));
    return 0;
}
