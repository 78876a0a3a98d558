// The MIDNAM reader: one row per rule of the format on small documents of its own (one file, or a
// device's file with an expansion's), each checked against the module written out by hand and
// the entries the loader reports, in reading order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "midnam/midnam_file.h"
#include "midnam/midnam_loader.h"
#include "module_dump.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace {

using mapweld::CMidnamFile;
using mapweld::MidnamSource;

// A document around `body`.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n<Author>t</Author>\n" +
           body + "</MIDINameDocument>\n";
}

// A device of that make and model around `body`.
std::string Device(const std::string& body, const std::string& model = "<Model>M1</Model>") {
    return "<MasterDeviceNames><Manufacturer>Acme</Manufacturer>" + model + body +
           "</MasterDeviceNames>\n";
}

// A bank whose MIDICommands send bank select MSB and LSB, with `body` (its list).
std::string Bank(int msb, int lsb, const std::string& body) {
    // The two numbers are written as given, with no range check, so that a row can ask for 128 and
    // see it refused. The body follows the MIDICommands and can be a list, a reference to one, or
    // further commands ahead of either. The length of the numbers counts towards the columns of
    // whatever follows on the line.
    return "<PatchBank Name=\"B\"><MIDICommands><ControlChange Control=\"0\" Value=\"" +
           std::to_string(msb) + "\"/><ControlChange Control=\"32\" Value=\"" +
           std::to_string(lsb) + "\"/></MIDICommands>" + body + "</PatchBank>";
}

// Names a list instead of holding it, so the loader has to find the list by name. The name can be
// one that no document defines, which is how the row on a missing list is made.
std::string Uses(const std::string& list) { return "<UsesPatchNameList Name=\"" + list + "\"/>"; }

std::string Set(const std::string& name, const std::string& body) {
    return "<ChannelNameSet Name=\"" + name + "\">" + body + "</ChannelNameSet>\n";
}

std::string Patch(int program, const std::string& name, const std::string& body = "") {
    // Programs are counted from 0 here and from 1 in the module's text, so Patch(4, "Strings") is
    // expected as "5 Strings". The same number goes into Number and ProgramChange. The tag's
    // length matters to the expected columns: Patch(127, "Last") is 60 characters long, so the
    // patch written after it on that line is reported at column 61.
    return "<Patch Number=\"" + std::to_string(program) + "\" Name=\"" + name +
           "\" ProgramChange=\"" + std::to_string(program) + "\">" + body + "</Patch>";
}

// Programs 0 and 1, expected as "1 Piano" and "2 Bright". This string and the next must stay above
// kRows, whose initialiser copies them: objects in one source file are initialised in the order of
// their definitions, so a table placed higher would read strings not yet built.
const std::string kGm =
    "<PatchNameList Name=\"GM\">" + Patch(0, "Piano") + Patch(1, "Bright") + "</PatchNameList>\n";
const std::string kKit =
    "<NoteNameList Name=\"Kit\"><Note Number=\"36\" Name=\"Kick\"/><Note Number=\"38\" "
    "Name=\"Snare\"/></NoteNameList>\n";

// The part of a log entry that the rows compare. The loader's own type has the same name in the
// mapweld namespace and also carries a value, which is left out here, so the loader's type has to
// be written with its namespace in this file.
struct Reported {
    std::string section;
    std::string key;
    LoadReason reason;
    // Comparing two vectors of entries uses this for each pair, so a row fails on a wrong count or
    // order as well as on a wrong entry.
    bool operator==(const Reported& other) const {
        return section == other.section && key == other.key && reason == other.reason;
    }
};

// Lets GoogleTest print an entry when a comparison fails; it is found because it sits in the same
// namespace as the type. The layout follows a row's initialiser, but the reason appears as its
// number and quotes inside the section are not escaped.
std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << "{\"" << r.section << "\", \"" << r.key << "\", " << static_cast<int>(r.reason)
               << "}";
}

struct Loaded {
    std::string module;  // the name, then the maps
    // Kept in the order in which the log gives them, with no sorting, as the rows check that order
    // too.
    std::vector<Reported> reported;
};

// Loads every device of the documents, in the code page of the module (Shift-JIS).
Loaded Load(const std::vector<std::string>& documents) {
    // The sources keep plain pointers to the parsed files, so this vector owns them and has to
    // outlive the load. Each file is allocated on its own, so its address stays the same when the
    // vector grows.
    std::vector<std::unique_ptr<CMidnamFile>> files;
    std::vector<MidnamSource> sources;
    for (size_t i = 0; i < documents.size(); ++i) {
        files.push_back(std::make_unique<CMidnamFile>(
            CMidnamFile::Parse(documents[i], mapweld::kShiftJisCodePage)));
        sources.push_back({"f" + std::to_string(i + 1), files.back().get()});
    }
    // One flag for each device over all the sources together, in the order of MidnamDevices.
    // Taking the size from that call keeps the flags right whatever number of devices the
    // documents hold.
    const std::vector<bool> chosen(mapweld::MidnamDevices(sources).size(), true);
    CModuleDef module;
    mapweld::CLoadLog log;
    // The default limit is far above what the rows need: the last test files 32768 banks under it.
    LoadBudget budget;
    mapweld::LoadMidnamFiles(sources, chosen, mapweld::kShiftJisCodePage, module, &log, budget);
    // The name goes on a line of its own ahead of the dump, so a row checks the module's name and
    // its maps with a single comparison.
    Loaded loaded{"name " + module.m_strName + "\n" + testutil::DumpModule(module), {}};
    // Copies section, key and reason and drops the entry's value, which only the test of
    // unreadable documents checks.
    for (const mapweld::Reported& entry : log.Explained())
        loaded.reported.push_back({entry.section, entry.key, entry.reason});
    return loaded;
}

// One rule with the documents that show it and the exact outcome. Both expected fields are
// compared whole, so a row also proves that nothing else was filed or reported.
struct Row {
    // Added to the failure message, since the generated test name carries only the row's index.
    const char* rule;
    // Loaded together as the sources f1, f2 and so on, in this order, so a list in one can serve a
    // bank in another.
    std::vector<std::string> documents;
    // Names are expected as bytes of the module's code page: the UTF-8 bytes E3 83 94 E3 82 A2
    // must come out as 83 73 83 41. A Shift-JIS character may have 5C, the backslash, as its
    // second byte, and that byte must come through unchanged.
    std::string module;
    std::vector<Reported> reported;
};

using R = LoadReason;

// In the expected text, "I" opens an instrument map and "D" a drum-set map. A line below gives the
// program counted from 1, the name, then MSB/LSB, with "-/-" when no bank select is sent, and a
// kit's key names in braces. So "6 Room 0/1 {40=Tom}" is program 5 in bank 0/1 with key 40 named.
// Expected positions depend on the exact text the helpers write; after changing a helper, work out
// the lines and columns again.
const Row kRows[] = {
    // ---- device ----
    {"the module is named Manufacturer Model after the first Model; the maps after the model",
     {Doc(Device(Set("S", Bank(0, 0, Uses("GM"))) + kGm,
                 "<Model> M1 </Model><Model>M1 Plus</Model>"))},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {}},
    {"an expansion's file (ExtendingDeviceNames) gives the lists a device's banks use",
     {Doc(Device(Set("S", Bank(1, 2, Uses("Exp")) + Bank(0, 0, Uses("GM"))) + kGm)),
      Doc("<ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>Card</Model>"
          "<PatchNameList Name=\"Exp\">" +
          Patch(4, "Strings") + "</PatchNameList></ExtendingDeviceNames>")},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n  5 Strings 1/2\n",
     {}},
    {"a list of the bank's own file comes before one of the same name in another file",
     {Doc("<ExtendingDeviceNames><PatchNameList Name=\"GM\">" + Patch(9, "Other") +
          "</PatchNameList></ExtendingDeviceNames>"),
      Doc(Device(Set("S", Bank(0, 0, Uses("GM"))) + kGm))},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {{"PatchNameList", "line 4, column 23: PatchNameList Name", R::ListUnused}}},
    // ---- banks ----
    {"ControlChange 0 gives MSB, 32 LSB; with either absent none is sent; other controls left",
     {Doc(Device(Set("S",
                     "<PatchBank><MIDICommands><ControlChange Control=\"0\" Value=\"3\"/>"
                     "<ControlChange Control=\"7\" Value=\"100\"/></MIDICommands>" +
                         Uses("GM") +
                         "</PatchBank><PatchBank><MIDICommands><ControlChange Control=\"32\" "
                         "Value=\"4\"/></MIDICommands>" +
                         Uses("GM") + "</PatchBank><PatchBank>" + Uses("GM") + "</PatchBank>" +
                         Bank(127, 127, Uses("GM"))) +
                 kGm))},
     "name Acme M1\nI M1\n  1 Piano -/-\n  1 Piano -/-\n  1 Piano -/-\n  1 Piano 127/127\n"
     "  2 Bright -/-\n  2 Bright -/-\n  2 Bright -/-\n  2 Bright 127/127\n",
     {}},
    {"a bank's own PatchNameList, and one that UsesPatchNameList names",
     {Doc(Device(
         Set("S",
             Bank(0, 1, "<PatchNameList Name=\"Own\">" + Patch(7, "Lead") + "</PatchNameList>") +
                 Bank(0, 2, Uses("GM"))) +
         kGm))},
     "name Acme M1\nI M1\n  1 Piano 0/2\n  2 Bright 0/2\n  8 Lead 0/1\n",
     {}},
    {"a missing list, a bank without one, a bank select value outside 0 to 127",
     {Doc(Device(Set("S", Bank(0, 0, Uses("Nowhere")) + "<PatchBank Name=\"Bare\"/>" +
                              Bank(128, 0, Uses("GM")) + Bank(0, 5, Uses("GM"))) +
                 kGm))},
     "name Acme M1\nI M1\n  1 Piano 0/5\n  2 Bright 0/5\n",
     {{"ChannelNameSet \"S\"", "line 4, column 95: PatchBank UsesPatchNameList", R::ListMissing},
      {"ChannelNameSet \"S\"", "line 4, column 268: PatchBank UsesPatchNameList", R::ListMissing},
      {"ChannelNameSet \"S\"", "line 4, column 292: PatchBank ControlChange Value",
       R::ControlOutOfRange}}},
    // ---- patches ----
    {"ProgramChange gives the program; outside 0 to 127, or none, the patch is passed over",
     {Doc(Device(
         Set("S", Bank(0, 0,
                       "<PatchNameList Name=\"P\">\n" + Patch(127, "Last") + Patch(128, "Past") +
                           "\n<Patch Name=\"None\"/>\n<Patch Name=\"Word\" "
                           "ProgramChange=\"x\"/></PatchNameList>"))))},
     "name Acme M1\nI M1\n  128 Last 0/0\n",
     {{"PatchNameList \"P\"", "line 5, column 61: Patch ProgramChange", R::ProgramOutOfRange},
      {"PatchNameList \"P\"", "line 6, column 1: Patch ProgramChange", R::ProgramOutOfRange},
      {"PatchNameList \"P\"", "line 7, column 1: Patch ProgramChange", R::ProgramOutOfRange}}},
    {"PatchMIDICommands' ProgramChange and ControlChange 0 and 32 override the bank's",
     {Doc(Device(Set("S", Bank(1, 1,
                               "<PatchNameList Name=\"P\">" +
                                   Patch(0, "Own",
                                         "<PatchMIDICommands><ControlChange Control=\"0\" "
                                         "Value=\"9\"/><ProgramChange "
                                         "Number=\"5\"/></PatchMIDICommands>") +
                                   Patch(1, "Both",
                                         "<PatchMIDICommands><ControlChange Control=\"0\" "
                                         "Value=\"2\"/><ControlChange Control=\"32\" "
                                         "Value=\"3\"/></PatchMIDICommands>") +
                                   Patch(2, "Bad",
                                         "<PatchMIDICommands><ControlChange Control=\"32\" "
                                         "Value=\"200\"/></PatchMIDICommands>") +
                                   "</PatchNameList>"))))},
     "name Acme M1\nI M1\n  2 Both 2/3\n  6 Own 9/1\n",
     {{"PatchNameList \"P\"", "line 4, column 576: Patch ControlChange Value",
       R::ControlOutOfRange}}},
    {"a patch with an empty name, or none, is left out",
     {Doc(Device(Set("S", Bank(0, 0,
                               "<PatchNameList Name=\"P\">" + Patch(0, "") + Patch(1, "Kept") +
                                   "<Patch ProgramChange=\"2\"/></PatchNameList>"))))},
     "name Acme M1\nI M1\n  2 Kept 0/0\n",
     {{"PatchNameList \"P\"", "line 4, column 245: Patch Name", R::PatchNameless},
      {"PatchNameList \"P\"", "line 4, column 353: Patch Name", R::PatchNameless}}},
    // ---- drum kits ----
    {"a patch, its list or its set uses a NoteNameList: the nearest one names the kit's keys",
     {Doc(Device(Set("Drums", "<UsesNoteNameList Name=\"Kit\"/>" + Bank(0, 0, Uses("GM")) +
                                  Bank(0, 1, Uses("Listed")) + Bank(0, 2, Uses("Own"))) +
                 kGm + kKit +
                 "<NoteNameList Name=\"Other\"><Note Number=\"40\" Name=\"Tom\"/></NoteNameList>"
                 "<NoteNameList Name=\"Third\"><Note Number=\"42\" Name=\"Hat\"/></NoteNameList>"
                 "<PatchNameList Name=\"Listed\"><UsesNoteNameList Name=\"Other\"/>" +
                 Patch(5, "Room") + "</PatchNameList><PatchNameList Name=\"Own\">" +
                 "<UsesNoteNameList Name=\"Other\"/>" +
                 Patch(6, "Jazz", "<UsesNoteNameList Name=\"Third\"/>") + "</PatchNameList>"))},
     "name Acme M1\nD M1\n  1 Piano 0/0 {36=Kick,38=Snare}\n  2 Bright 0/0 {36=Kick,38=Snare}\n"
     "  6 Room 0/1 {40=Tom}\n  7 Jazz 0/2 {42=Hat}\n",
     {}},
    {"notes in NoteGroups too; a note outside 0 to 127 or without a name is passed over",
     {Doc(Device(Set("S", Bank(0, 0,
                               "<PatchNameList Name=\"P\">" +
                                   Patch(0, "Std", "<UsesNoteNameList Name=\"K\"/>") +
                                   "</PatchNameList>")) +
                 "<NoteNameList Name=\"K\">\n<Note Number=\"35\" Name=\"Kick\"/>"
                 "<NoteGroup Name=\"Toms\"><Note Number=\"41\" Name=\"Low\"/><NoteGroup>"
                 "<Note Number=\"43\" Name=\"Deep\"/></NoteGroup></NoteGroup>\n<Note "
                 "Number=\"128\" Name=\"Far\"/>\n<Note Number=\"50\"/></NoteNameList>"))},
     "name Acme M1\nD M1\n  1 Std 0/0 {35=Kick,41=Low,43=Deep}\n",
     {{"NoteNameList \"K\"", "line 7, column 1: Note Number", R::NoteOutOfRange},
      {"NoteNameList \"K\"", "line 8, column 1: Note Name", R::ToneEmpty}}},
    {"a note list that no file has: the kit has no key names",
     {Doc(Device(Set("S", "<UsesNoteNameList Name=\"Gone\"/>" + Bank(0, 0, Uses("GM"))) + kGm))},
     "name Acme M1\nD M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {{"ChannelNameSet \"S\"", "line 4, column 70: ChannelNameSet UsesNoteNameList",
       R::NoteListMissing}}},
    // ---- grouping ----
    {"one instrument map and one drum-set map per set, named model (set) when there are more",
     {Doc(Device(Set("Voices", Bank(0, 0, Uses("GM"))) +
                 Set("Rhythm", "<UsesNoteNameList Name=\"Kit\"/>" + Bank(0, 9, Uses("GM"))) + kGm +
                 kKit))},
     "name Acme M1\nI M1 (Voices)\n  1 Piano 0/0\n  2 Bright 0/0\nD M1 (Rhythm)\n"
     "  1 Piano 0/9 {36=Kick,38=Snare}\n  2 Bright 0/9 {36=Kick,38=Snare}\n",
     {}},
    {"a set that repeats an earlier set's content appears once, and names no map apart",
     {Doc(Device(Set("Ch1", Bank(0, 0, Uses("GM"))) + Set("Ch2", Bank(0, 0, Uses("GM"))) +
                 Set("Ch3", Bank(0, 0, Uses("Copy"))) + kGm + "<PatchNameList Name=\"Copy\">" +
                 Patch(0, "Piano") + Patch(1, "Bright") + "</PatchNameList>"))},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {{"MasterDeviceNames \"Acme M1\"", "line 5, column 1: ChannelNameSet Name", R::SetRepeated},
      {"MasterDeviceNames \"Acme M1\"", "line 6, column 1: ChannelNameSet Name", R::SetRepeated}}},
    {"programs ascending; the banks of a program in PatchBank order, whatever the list order",
     {Doc(Device(Set("S", Bank(0, 3, Uses("Hi")) + Bank(0, 1, Uses("Lo"))) +
                 "<PatchNameList Name=\"Hi\">" + Patch(9, "Nine") + Patch(2, "Two") +
                 "</PatchNameList><PatchNameList Name=\"Lo\">" + Patch(2, "Low") +
                 "</PatchNameList>"))},
     "name Acme M1\nI M1\n  3 Two 0/3\n  3 Low 0/1\n  10 Nine 0/3\n",
     {}},
    // ---- left alone ----
    {"device modes, channels, controller and value names and SysEx are ignored",
     {Doc(Device(
         "<CustomDeviceMode Name=\"Mode\"><ChannelNameSetAssignments>"
         "<ChannelNameSetAssign Channel=\"1\" NameSet=\"S\"/></ChannelNameSetAssignments>"
         "</CustomDeviceMode>" +
         Set("S",
             "<AvailableForChannels><AvailableChannel Channel=\"1\" "
             "Available=\"true\"/></AvailableForChannels><UsesControlNameList "
             "Name=\"C\"/>" +
                 Bank(0, 0, "<MIDICommands><SysEx>F0 F7</SysEx></MIDICommands>" + Uses("GM"))) +
         kGm +
         "<ControlNameList Name=\"C\"><Control Type=\"7bit\" Number=\"7\" "
         "Name=\"Volume\"/></ControlNameList><ValueNameList Name=\"V\"/>"))},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {}},
    {"lists that no bank uses are passed over",
     {Doc(Device(Set("S", Bank(0, 0, Uses("GM"))) + kGm + kKit +
                 "\n<PatchNameList Name=\"Spare\"/>"))},
     "name Acme M1\nI M1\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {{"PatchNameList", "line 8, column 1: PatchNameList Name", R::ListUnused},
      {"NoteNameList", "line 6, column 1: NoteNameList Name", R::ListUnused}}},
    // ---- names ----
    {"names in UTF-8 and in Shift_JIS go into the module's code page",
     {Doc(Device(Set("S", Bank(0, 0,
                               "<PatchNameList Name=\"P\">" + Patch(0, "\xE3\x83\x94\xE3\x82\xA2") +
                                   "</PatchNameList>")),
                 "<Model>\xE9\x9F\xB3</Model>")),
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><MIDINameDocument>" +
          Device(Set("S", Bank(0, 0,
                               "<PatchNameList Name=\"Q\">" + Patch(1, "\x83\x5C") +
                                   "</PatchNameList>")),
                 "<Model>\x95\x5C</Model>") +
          "</MIDINameDocument>"},
     "name Acme \x89\xB9\nI \x89\xB9\n  1 \x83\x73\x83\x41 0/0\nI \x95\x5C\n  2 \x83\x5C 0/0\n",
     {}},
};

// Holds no state of its own; it only hands a Row to the test, and each row loads into a new
// module, log and budget.
class MidnamRule : public testing::TestWithParam<Row> {};

// Both checks are EXPECT, so a row whose maps differ still shows its reported entries, which often
// explain the difference.
TEST_P(MidnamRule, LoadsAsTheRuleSays) {
    const Row& row = GetParam();
    const Loaded loaded = Load(row.documents);
    EXPECT_EQ(loaded.module, row.module) << row.rule;
    EXPECT_EQ(loaded.reported, row.reported) << row.rule;
}

// Makes one test for each row, numbered from 0 by its place in the table. A row inserted in the
// middle therefore changes the names of those after it, which matters to a test filter that uses
// the numbers.
INSTANTIATE_TEST_SUITE_P(Rules, MidnamRule, testing::ValuesIn(kRows));

// Documents that give nothing: each says why, with where the XML broke.
TEST(Midnam, UnreadableDocuments) {
    struct Case {
        const char* what;
        std::string document;
        std::string key;
        LoadReason reason;
        // The detail that goes with the reason: the error text for malformed XML, the encoding's
        // name for an unknown one. It is compared whole, so a change in the wording fails the
        // test.
        std::string value;
    } cases[] = {
        {"malformed", Doc(Device("<ChannelNameSet>\n</Set>")), "line 5, column 3", R::XmlMalformed,
         "mismatched tag"},
        {"an encoding it cannot read", "<?xml version='1.0' encoding='EUC-JP'?><MIDINameDocument/>",
         "line 1, column 31", R::XmlEncodingUnknown, "EUC-JP"},
        {"garbage after the root", "<MIDINameDocument>\n\x01\x02\xFF", "line 2, column 1",
         R::XmlMalformed, "not well-formed (invalid token)"},
    };
    for (const Case& c : cases) {
        // A document that cannot be read still gives a file object, and the failure shows in
        // Readable() and later in the log of the load.
        const CMidnamFile file = CMidnamFile::Parse(c.document, mapweld::kShiftJisCodePage);
        EXPECT_FALSE(file.Readable()) << c.what;
        CModuleDef module;
        mapweld::CLoadLog log;
        LoadBudget budget;
        // The list of chosen devices is empty, yet the load is still expected to report why the
        // file gave nothing. The caller learns of a broken file even when there is no device to
        // choose.
        const mapweld::MidnamLoad load = mapweld::LoadMidnamFiles(
            {{"f", &file}}, {}, mapweld::kShiftJisCodePage, module, &log, budget);
        EXPECT_EQ(load.banks, 0u) << c.what;
        // An ASSERT, because the lines below read the first entry, which has to exist. A failure
        // here ends the test, so the remaining cases do not run.
        ASSERT_EQ(log.Explained().size(), 1u) << c.what;
        const mapweld::Reported& entry = log.Explained()[0];
        EXPECT_EQ(entry.section, "XML") << c.what;
        EXPECT_EQ(entry.key, c.key) << c.what;
        EXPECT_EQ(entry.reason, c.reason) << c.what;
        EXPECT_EQ(entry.value, c.value) << c.what;
    }
}

// The devices of the files, with the patches and kits each gives (a repeated set counted once),
// and only the chosen ones filed.
TEST(Midnam, DevicesAndTheChosen) {
    // The first device has three sets: A and B with the same content, and K, which is a kit
    // through its note list. The second has one set and its own copy of the GM list, in bank 5/5,
    // so the banks in the result show which device was filed.
    const std::string text = Doc(
        Device(Set("A", Bank(0, 0, Uses("GM"))) + Set("B", Bank(0, 0, Uses("GM"))) +
               Set("K", "<UsesNoteNameList Name=\"Kit\"/>" + Bank(0, 1, Uses("GM"))) + kGm + kKit) +
        Device(Set("S", Bank(5, 5, Uses("GM"))) + kGm, "<Model>M2</Model>"));
    const CMidnamFile file = CMidnamFile::Parse(text, mapweld::kShiftJisCodePage);
    const std::vector<MidnamSource> sources = {{"f", &file}};
    const std::vector<mapweld::MidnamDeviceInfo> devices = mapweld::MidnamDevices(sources);
    // Stops the test before the entries are indexed if the count is wrong.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Acme M1");
    // Piano and Bright of set A. Set B repeats them and adds nothing; counting it as well would
    // give 4.
    EXPECT_EQ(devices[0].patches, 2u);
    // The same two patches again, counted as kits because set K uses a note list.
    EXPECT_EQ(devices[0].kits, 2u);
    EXPECT_EQ(devices[1].name, "Acme M2");
    CModuleDef module;
    LoadBudget budget;
    // The flags follow the order of MidnamDevices, so this leaves out M1 and files M2. The log may
    // be null, in which case the load runs without reporting entries.
    mapweld::LoadMidnamFiles(sources, {false, true}, mapweld::kShiftJisCodePage, module, nullptr,
                             budget);
    // The module takes its name from the device that was filed, not from the first one in the
    // document.
    EXPECT_EQ("name " + module.m_strName + "\n" + testutil::DumpModule(module),
              "name Acme M2\nI M2\n  1 Piano 5/5\n  2 Bright 5/5\n");
}

// A list named by many banks: the banks of one patch share its name's bytes, and before a set
// would take the module past the limit, the load stops with the set named, filing nothing of it.
TEST(Midnam, ListNamedByManyBanksStopsAtTheLimit) {
    std::string banks;
    // Each pair of MSB and LSB comes once, 128 * 128 = 16384 in all: b = 130 gives 1/2 and the
    // last, b = 16383, gives 127/127. A small document thus asks for a great many banks, since
    // each bank names the same list instead of repeating it.
    for (int b = 0; b < 16384; ++b) banks += Bank(b / 128, b % 128, Uses("GM"));
    const CMidnamFile file =
        CMidnamFile::Parse(Doc(Device(Set("Wide", banks) + kGm)), mapweld::kShiftJisCodePage);
    const std::vector<MidnamSource> sources = {{"f", &file}};
    CModuleDef module;
    LoadBudget small(100000);
    // No bank is filed, not even those that would still fit, because the set is taken or refused
    // as a whole. 932 is the number of the Shift-JIS code page.
    EXPECT_EQ(mapweld::LoadMidnamFiles(sources, {true}, 932, module, nullptr, small).banks, 0u);
    // The budget also carries the outcome: the loader marks it as stopped and writes the cause
    // into it.
    EXPECT_TRUE(small.stopped);
    // The count is for the whole set: 16384 banks times the 2 patches of the list make 32768. Only
    // this part of the message is checked, so the text around it may change.
    EXPECT_NE(small.cause.find("ChannelNameSet \"Wide\" of Acme M1 names 32768 banks"),
              std::string::npos)
        << small.cause;
    // A new budget, as the first is already marked as stopped. The module is the same one, which
    // works because the refused load left nothing in it; the checks below take its first map to be
    // the one filed here.
    LoadBudget enough;
    // Banks are counted for each patch, so the two patches give 32768 and not 16384.
    EXPECT_EQ(mapweld::LoadMidnamFiles(sources, {true}, 932, module, nullptr, enough).banks,
              2u * 16384);
    const CPC& piano = module.m_instMaps.GetAt(0)->m_pc[0];
    // Compares the addresses of the characters, not the text. Separate copies of "Piano" would be
    // equal as text, so only equal addresses show that the first and the last bank share one
    // buffer.
    EXPECT_EQ(testutil::BankAt(piano, 0)->m_strName.data(),
              testutil::BankAt(piano, 16383)->m_strName.data());
}

}  // namespace
