// The loader against hand-built expected records: each row gives imd files as text and the
// record they must produce, slot by slot.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "imd/imd_loader.h"
#include "imd/ini_file.h"
#include "model/module_walk.h"
#include "test_util.h"

namespace {

// Loads imd files, mostly from text in memory, and compares the resulting module with records of
// plain values written by hand. Flatten copies a CModuleDef into a Record, whose equality and
// printing serve the table and most of the tests after it; LoadTexts wraps the strings as CIniFile
// objects and calls LoadImdFiles. The later tests cover what a table row cannot express: real
// files on disk, a size limit with its message, files opened on demand, and drum kits shared
// between banks. SplitString, which cuts a text at a delimiter, is tested by itself at the end.
struct Bank {
    std::string name;
    int msb;
    int lsb;
    std::map<int, std::string> tones;
    bool operator==(const Bank& o) const {
        return name == o.name && msb == o.msb && lsb == o.lsb && tones == o.tones;
    }
};

// One non-empty slot: the collection ('N' instruments, 'D' drum sets), the map, the program.
struct Slot {
    char collection;
    std::string map;
    int program;
    std::vector<Bank> banks;
    bool operator==(const Slot& o) const {
        return collection == o.collection && map == o.map && program == o.program &&
               banks == o.banks;
    }
};

// What a module holds, in plain values. The map names are kept beside the slots, so the order in
// which maps came into being is checked by itself.
struct Record {
    std::string name;
    std::vector<std::string> instMaps;  // map names in collection order
    std::vector<std::string> drumMaps;
    std::vector<Slot> slots;  // instrument maps first, then drum-set maps, in collection order
    // Maps, slots and banks are vectors, so their order counts as well as their content: two banks
    // of one program filed the other way round make the records differ.
    bool operator==(const Record& o) const {
        return name == o.name && instMaps == o.instMaps && drumMaps == o.drumMaps &&
               slots == o.slots;
    }
};

// Prints the slots first and the map names last, so that a difference in the lists of maps alone
// can also be seen in a failure.
std::ostream& operator<<(std::ostream& out, const Record& r) {
    out << "\nname '" << r.name << "'\n";
    for (const Slot& s : r.slots) {
        out << "  " << s.collection << " '" << s.map << "' program " << s.program << ":";
        for (const Bank& b : s.banks) {
            out << " ['" << b.name << "' " << b.msb << "/" << b.lsb;
            for (const auto& [key, tone] : b.tones) out << " " << key << "='" << tone << "'";
            out << "]";
        }
        out << "\n";
    }
    out << "  maps N:";
    for (const auto& m : r.instMaps) out << " '" << m << "'";
    out << " D:";
    for (const auto& m : r.drumMaps) out << " '" << m << "'";
    return out;
}

// Walks one collection and appends to both vectors without clearing them, so the two collections
// can share one list of slots. Each map adds its name before its slots are visited, and so would
// show up even if it had none.
void Flatten(const CInstMaps& maps, char collection, std::vector<std::string>& names,
             std::vector<Slot>& slots) {
    ForEachMap(maps, [&](const CInstMap& map) {
        names.push_back(map.m_strName);
        ForEachSlot(map, [&](int program, const CPC& pc) {
            // The map's name is repeated in each slot, so a slot can be compared and printed
            // without its map.
            Slot slot{collection, map.m_strName, program, {}};
            for (const CBank& filed : pc) {
                // The select numbers are kept as int, so they print as numbers; a bank written
                // with "-" shows 255.
                Bank bank{std::string(filed.m_strName), filed.m_msb, filed.m_lsb, {}};
                // Copies a kit's key names into a map by key. An instrument bank is expected to
                // have none, which is why the N rows carry an empty {}.
                ForEachTone(filed.m_strTone, [&bank](size_t key, const CName& tone) {
                    bank.tones[static_cast<int>(key)] = std::string(tone);
                });
                slot.banks.push_back(bank);
            }
            slots.push_back(slot);
        });
    });
}

Record Flatten(const CModuleDef& module) {
    Record r;
    r.name = module.m_strName;
    // Instruments must go before drum sets, because the expected slot lists are written in that
    // order and are compared by position.
    Flatten(module.m_instMaps, 'N', r.instMaps, r.slots);
    Flatten(module.m_drumMaps, 'D', r.drumMaps, r.slots);
    return r;
}

bool LoadTexts(const std::vector<std::string>& texts, std::unique_ptr<CModuleDef>& module) {
    std::vector<CIniFile> files;
    // Each text gets a name by its position, file0.imd, file1.imd and so on.
    for (size_t i = 0; i < texts.size(); ++i)
        files.push_back(CIniFile::FromBytes("file" + std::to_string(i) + ".imd", texts[i]));
    std::vector<const CIniFile*> pointers;
    // The pointers are taken in a second loop, once the vector has stopped growing; taken while
    // files were still being added, they could be left dangling when the vector moves its
    // elements.
    for (const CIniFile& f : files) pointers.push_back(&f);
    return LoadImdFiles(pointers, module);
}

// The fields of an entry are type, MSB, LSB, program and name. Entry 4 of the presets has program
// 200 and the kit has a key 200; both are past 127 and must not appear in the record. For a D
// entry the fifth field names a key section, so the bank is called "Standard Set" after that
// section's Name, not "StandardKeys".
const char kWorkedExample[] =
    "[IMD]\r\nName=Sample Synth\r\n1=PresetSection\r\n2=DrumSection\r\n\r\n"
    "[PresetSection]\r\nName=Presets\r\n1=N,0,0,0,Piano 1\r\n2=N, 8 , 0 , 0 ,Piano 1 Wide\r\n"
    "3=N,-,-,1,Piano 2\r\n4=N,0,0,200,Never Read\r\n\r\n"
    "[DrumSection]\r\nName=Drums\r\n1=D,-,-,0,StandardKeys\r\n2=d,0,1,16,StandardKeys\r\n\r\n"
    "[StandardKeys]\r\nName=Standard Set\r\n36=Bass Drum\r\n38=Snare Drum\r\n200=Out Of Range\r\n";

// A one-map file: [IMD] names the module M and lists section S with the map name Map.
std::string OneMap(const std::string& entries) {
    // The entries come last, so a caller can close [S] by opening further sections in the same
    // string, as the drum rows do with [K]. Lines end in a bare line feed here, while the worked
    // example uses CR LF.
    return "[IMD]\nName=M\n1=S\n[S]\nName=Map\n" + entries;
}

// The record is compared for failing loads too: a load that finds no module name returns false but
// must still hand over the maps it read.
struct LoadCase {
    const char* what;
    std::vector<std::string> files;
    bool ok;
    Record expected;
};

// Used for both kits of the worked example. Key numbers are not cut to a byte as bank numbers are:
// in the "drum keys" row 256 is dropped, while "abc" reads as 0 and replaces "Low" with "Text".
// "036" is key 36 again and replaces its name, but the empty "040=" leaves "Named" in place.
const std::map<int, std::string> kStandardTones{{36, "Bass Drum"}, {38, "Snare Drum"}};

// Bank numbers keep their low byte: -1 gives 255 and 300 gives 300 - 256 = 44. Digits are read up
// to the first other character, so "12abc" is 12 and "-x" is 0. Numbers too large for an int stop
// at its ends, whose low bytes are 255 and 0, as the "saturated" bank shows. Programs are cut the
// same way before the test against 127: 256 becomes 0 and is filed, -1 becomes 255 and is dropped,
// and 4294967296 is dropped because it stops at 2147483647, low byte 255.
const LoadCase kCases[] = {
    {"worked example",
     {kWorkedExample},
     true,
     {"Sample Synth",
      {"Presets"},
      {"Drums"},
      {{'N', "Presets", 0, {{"Piano 1", 0, 0, {}}, {"Piano 1 Wide", 8, 0, {}}}},
       {'N', "Presets", 1, {{"Piano 2", 255, 255, {}}}},
       {'D', "Drums", 0, {{"Standard Set", 255, 255, kStandardTones}}},
       {'D', "Drums", 16, {{"Standard Set", 0, 1, kStandardTones}}}}}},

    // Which file names the module.
    {"a later file names the module when the first has no name",
     {"[IMD]\n1=S\n[S]\nName=A\n1=N,0,0,0,x\n", "[IMD]\nName=Second\n", "[IMD]\nName=Third\n"},
     true,
     {"Second", {"A"}, {}, {{'N', "A", 0, {{"x", 0, 0, {}}}}}}},
    {"no name anywhere fails but keeps the maps read",
     {"[IMD]\n1=S\n[S]\nName=A\n1=N,0,0,0,x\n"},
     false,
     {"", {"A"}, {}, {{'N', "A", 0, {{"x", 0, 0, {}}}}}}},
    {"only a name loads with no maps", {"[IMD]\nName=Only\n"}, true, {"Only", {}, {}, {}}},
    {"name key in any case; an empty name does not count",
     {"[imd]\nNAME=\n", "[Imd]\nnAmE=Found\n"},
     true,
     {"Found", {}, {}, {}}},

    // How map sections come in.
    {"a section listed twice is read twice",
     {"[IMD]\nName=M\n1=S\n2=S\n[S]\nName=A\n1=N,0,0,3,x\n"},
     true,
     {"M", {"A"}, {}, {{'N', "A", 3, {{"x", 0, 0, {}}, {"x", 0, 0, {}}}}}}},
    {"sections with the same map name fill one map, across files",
     {"[IMD]\nName=M\n1=S\n2=T\n[S]\nName=A\n1=N,0,0,0,s\n[T]\nName=A\n1=N,1,0,0,t\n",
      "[IMD]\n1=U\n[U]\nName=A\n1=N,2,0,0,u\n"},
     true,
     {"M", {"A"}, {}, {{'N', "A", 0, {{"s", 0, 0, {}}, {"t", 1, 0, {}}, {"u", 2, 0, {}}}}}}},
    {"a map comes into being with its first filed entry",
     {"[IMD]\nName=M\n1=Empty\n2=S\n3=B\n[Empty]\nName=E\n1=X,0,0,0,x\n[S]\nName=Z\n1=N,0,0,0,z\n"
      "[B]\nName=A\n1=N,0,0,0,a\n"},
     true,
     {"M", {"Z", "A"}, {}, {{'N', "Z", 0, {{"z", 0, 0, {}}}}, {'N', "A", 0, {{"a", 0, 0, {}}}}}}},
    {"map names that differ in case are two maps",
     {"[IMD]\nName=M\n1=S\n2=T\n[S]\nname=Piano\n1=N,0,0,0,x\n[T]\nNAME=piano\n1=N,0,0,0,y\n"},
     true,
     {"M",
      {"Piano", "piano"},
      {},
      {{'N', "Piano", 0, {{"x", 0, 0, {}}}}, {'N', "piano", 0, {{"y", 0, 0, {}}}}}}},
    {"sections without a map name and empty [IMD] values are passed over",
     {"[IMD]\nName=M\n1=\n2=NoName\n3=EmptyName\n4=Missing\n5=S\n"
      "[NoName]\n1=N,0,0,0,a\n[EmptyName]\nName=\n1=N,0,0,0,b\n[S]\nName=A\n1=N,0,0,0,c\n"},
     true,
     {"M", {"A"}, {}, {{'N', "A", 0, {{"c", 0, 0, {}}}}}}},
    {"N and D entries of one section go to maps of the same name",
     {OneMap("1=D,0,0,0,K\n2=N,0,0,0,I\n[K]\nName=Kit\n")},
     true,
     {"M",
      {"Map"},
      {"Map"},
      {{'N', "Map", 0, {{"I", 0, 0, {}}}}, {'D', "Map", 0, {{"Kit", 0, 0, {}}}}}}},

    // Entry fields.
    {"bank select fields",
     {OneMap("1=N,-,-,0,none\n2=N,,,0,empty\n3=N,-1,300,0,wrap\n4=N,12abc,+5,0,digits\n"
             "5=N, - ,-x,0,trimmed dash\n6=N,99999999999,-99999999999,0,saturated\n")},
     true,
     {"M",
      {"Map"},
      {},
      {{'N',
        "Map",
        0,
        {{"none", 255, 255, {}},
         {"empty", 0, 0, {}},
         {"wrap", 255, 44, {}},
         {"digits", 12, 5, {}},
         {"trimmed dash", 255, 0, {}},
         {"saturated", 255, 0, {}}}}}}},
    {"white space around fields and a lower-case type change nothing",
     {OneMap("1= \tn\t , 1 ,\v2\f, 3 \t, Name With Spaces \n")},
     true,
     {"M", {"Map"}, {}, {{'N', "Map", 3, {{"Name With Spaces", 1, 2, {}}}}}}},
    {"field count: four ignored, a sixth ignored, an empty fifth is an empty name",
     {OneMap("1=N,0,0,0\n2=N,0,0,1,Six,ignored,too\n3=N,0,0,2,\n")},
     true,
     {"M", {"Map"}, {}, {{'N', "Map", 1, {{"Six", 0, 0, {}}}}, {'N', "Map", 2, {{"", 0, 0, {}}}}}}},
    {"types other than N and D are ignored",
     {OneMap("1=,0,0,0,empty\n2=NN,0,0,0,long\n3=X,0,0,0,other\n4=\x82\x6D,0,0,0,wide\n5=n,0,0,0,"
             "ok\n")},
     true,
     {"M", {"Map"}, {}, {{'N', "Map", 0, {{"ok", 0, 0, {}}}}}}},
    {"program numbers",
     {OneMap("1=N,0,0,-1,minus\n2=N,0,0,128,high\n3=N,0,0,200,higher\n4=N,0,0,256,wraps\n"
             "5=N,0,0,,empty\n6=N,0,0,abc,text\n7=N,0,0,127,last\n8=N,0,0,4294967296,huge\n")},
     true,
     {"M",
      {"Map"},
      {},
      {{'N', "Map", 0, {{"wraps", 0, 0, {}}, {"empty", 0, 0, {}}, {"text", 0, 0, {}}}},
       {'N', "Map", 127, {{"last", 0, 0, {}}}}}}},

    // Drum key sections.
    {"drum keys",
     {OneMap("1=D,0,0,0,K\n[K]\nName=Kit\n0=Low\n127=High\n-1=Minus\n128=Over\nabc=Text\n"
             "36=First\n036=Second\n40=Named\n040=\n256=Wrapped\n")},
     true,
     {"M",
      {},
      {"Map"},
      {{'D',
        "Map",
        0,
        {{"Kit", 0, 0, {{0, "Text"}, {127, "High"}, {36, "Second"}, {40, "Named"}}}}}}}},
    {"a key section without a name, and a missing one",
     {OneMap("1=D,1,2,0,NoName\n2=D,3,4,1,Missing\n[NoName]\n36=Kick\n")},
     true,
     {"M",
      {},
      {"Map"},
      {{'D', "Map", 0, {{"", 1, 2, {{36, "Kick"}}}}}, {'D', "Map", 1, {{"", 3, 4, {}}}}}}},
    {"a key section named by two entries gives each bank its own names",
     {OneMap("1=D,0,0,0,K\n2=D,0,1,0,K\n[K]\nName=Kit\n35=Kick\n")},
     true,
     {"M",
      {},
      {"Map"},
      {{'D', "Map", 0, {{"Kit", 0, 0, {{35, "Kick"}}}, {"Kit", 0, 1, {{35, "Kick"}}}}}}}},

    // Shift-JIS names travel byte for byte; the ideographic space (81 40) is never trimmed.
    {"Shift-JIS names",
     {"[IMD]\nName=\x83\x5C\x83\x74\x83\x67\n1=\x95\x5C\n[\x95\x5C]\nName=\x94\x5C\n"
      "1=N,0,0,0,\x81\x40\x83\x73\x83\x41\x83\x6D\x81\x40\n"},
     true,
     {"\x83\x5C\x83\x74\x83\x67",
      {"\x94\x5C"},
      {},
      {{'N', "\x94\x5C", 0, {{"\x81\x40\x83\x73\x83\x41\x83\x6D\x81\x40", 0, 0, {}}}}}}},
};

// Carries no state; each LoadCase becomes a test of its own.
class LoaderTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoaderTable, ProducesTheExpectedRecord) {
    const LoadCase& c = GetParam();
    std::unique_ptr<CModuleDef> module;
    // A wrong result does not end the test, so the record below is still compared and shows what
    // was read.
    EXPECT_EQ(LoadTexts(c.files, module), c.ok) << c.what;
    // A module is required even where the load is expected to fail; without one the lines below
    // would dereference null.
    ASSERT_TRUE(module) << c.what;
    EXPECT_EQ(Flatten(*module), c.expected) << c.what;
    // The folder is not part of Record, so it is checked here: loading from texts must leave it
    // empty.
    EXPECT_EQ(module->m_strFolder, "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderTable, ::testing::ValuesIn(kCases));

TEST(Loader, EmptyListFailsAndReplacesTheRecord) {
    std::unique_ptr<CModuleDef> module = std::make_unique<CModuleDef>();
    // The old module gets both a name and a map, so that leaving either behind would show.
    module->m_strName = "old";
    module->m_instMaps.AddBank("old", 0, 0, 0, "old");
    // The type is written out so that the call takes the overload for paths.
    EXPECT_FALSE(LoadImdFiles(std::vector<std::string>{}, mapweld::TextOptions(), module));
    ASSERT_TRUE(module);
    // An empty Record stands for a module with no name and no maps: the failed load still puts a
    // new module in the old one's place.
    EXPECT_EQ(Flatten(*module), Record{});
}

TEST(Loader, ReadsRealFilesInOrderAndPassesOverUnreadableOnes) {
    testutil::TempDir dir;
    testutil::WriteBytes(dir.File("inst.imd"),
                         "[IMD]\r\nName=Real\r\n1=S\r\n[S]\r\nName=A\r\n1=N,0,0,0,first\r\n");
    testutil::WriteBytes(dir.File("more.imd"),
                         "[IMD]\r\n1=S\r\n[S]\r\nName=A\r\n1=N,0,0,0,second\r\n");
    std::unique_ptr<CModuleDef> module;
    // The first path does not exist and the second is the folder itself. Neither may fail the load
    // or keep the two files after them from being read.
    const std::vector<std::string> paths{dir.File("missing.imd"), dir.path().u8string(),
                                         dir.File("inst.imd"), dir.File("more.imd")};
    EXPECT_TRUE(LoadImdFiles(paths, mapweld::TextOptions(), module));
    ASSERT_TRUE(module);
    // Both files file into program 0 of map A, so the order of the banks shows the order in which
    // the paths were read.
    const Record expected{
        "Real", {"A"}, {}, {{'N', "A", 0, {{"first", 0, 0, {}}, {"second", 0, 0, {}}}}}};
    EXPECT_EQ(Flatten(*module), expected);
}

// Input that multiplies: a section listed many times, a drum kit named by many D entries. Under
// the limit the load is the same as without one; past it the load stops, fails and says why.
TEST(Loader, InputThatMultipliesStopsAtTheLimit) {
    // 100 listings of a section with 100 entries would file 100 * 100 = 10000 banks from a text of
    // some 200 lines. The entries use programs 1 to 100, all within range, so one reading files
    // exactly 100 banks.
    std::string listed = "[IMD]\r\nName=Listed\r\n";
    for (int i = 1; i <= 100; ++i) listed += std::to_string(i) + "=Map\r\n";
    listed += "[Map]\r\nName=Main\r\n";
    for (int i = 1; i <= 100; ++i)
        listed += std::to_string(i) + "=N,0,0," + std::to_string(i) + ",B\r\n";
    // The same growth through drum kits: 100 D entries name one section of 128 keys, which makes
    // 12800 key names when each bank writes its own.
    std::string kit = "[IMD]\r\nName=Kit\r\n1=Drums\r\n[Drums]\r\nName=Drums\r\n";
    for (int i = 1; i <= 100; ++i) kit += std::to_string(i) + "=D,-,-,0,Kit\r\n";
    kit += "[Kit]\r\nName=Standard\r\n";
    for (int n = 0; n < 128; ++n) kit += std::to_string(n) + "=Drum\r\n";
    // Nothing is repeated here; a single name of 5000 characters is over the 4000 limit by itself,
    // so the message gives the general cause.
    const std::string plain = "[IMD]\r\nName=Plain\r\n1=Map\r\n[Map]\r\nName=Main\r\n1=N,0,0,0," +
                              std::string(5000, 'x') + "\r\n";

    struct Row {
        const char* what;
        // A reference and not a copy, because the check at the end of the loop tells the "listed"
        // rows by the address of their text.
        const std::string& text;
        uint64_t limit;
        // Only the part after the byte count. The 23 in the kit row is the count when the load
        // stopped, not the 100 entries in the text, so it can move when the limit, the kit or the
        // way bytes are counted changes.
        const char* cause;  // nullptr: the load goes through
    } rows[] = {
        {"a section listed 100 times, under the limit", listed, 1 << 20, nullptr},
        {"a section listed 100 times", listed, 100000,
         "[IMD] of file.imd lists section [Map] 100 times, and each listing files its entries "
         "again"},
        {"a kit named 100 times, under the limit", kit, 1 << 20, nullptr},
        {"a kit named 100 times", kit, 100000,
         "drum key section [Kit] is named by 23 D entries, and each writes its key names again"},
        {"one long name", plain, 4000, "its maps pass the limit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CIniFile file = CIniFile::FromBytes("file.imd", row.text);
        std::unique_ptr<CModuleDef> bounded, unbounded;
        std::string cause;
        const bool loaded = LoadImdFiles({&file}, bounded, nullptr, &cause, row.limit);
        // The same file without the row's limit must load in each case, which shows that a failure
        // above comes from the limit and not from the text.
        ASSERT_TRUE(LoadImdFiles({&file}, unbounded));
        if (!row.cause) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(cause, "");
            // Under the limit, counting must not change the result: 1 << 20 is 1048576 bytes,
            // enough for both growing texts.
            EXPECT_EQ(Flatten(*bounded), Flatten(*unbounded));
            continue;
        }
        EXPECT_FALSE(loaded);
        // The whole message is compared, with the row's own limit in it, so a change of wording in
        // the loader has to be made here as well.
        EXPECT_EQ(cause, "the module would be larger than " + std::to_string(row.limit) +
                             " bytes: " + row.cause);
        // Stopped before the listing that would pass the limit: one reading of the section.
        if (&row.text == &listed) {
            // The limit is checked for a listing as a whole before it is filed. A load that went
            // on entry by entry until the limit was reached would leave some number other than
            // 100.
            EXPECT_EQ(bounded->m_instMaps.BankCount(), 100u);
        }
    }
}

// Files opened as the load comes to them: each once, in order, and none after the load stops at
// the limit; the module is the one of the same files opened beforehand.
TEST(Loader, FilesOpenedOneAtATimeAndNoneAfterAStop) {
    const std::string small = "[IMD]\r\nName=Small\r\n1=Map\r\n[Map]\r\nName=M\r\n1=N,0,0,0,P\r\n";
    // No module name here; the first file gives it. The long name passes 4000 bytes but is far
    // below 1 << 20, so the same texts serve both limits.
    const std::string large =
        "[IMD]\r\n1=Map\r\n[Map]\r\nName=M\r\n1=N,0,0,1," + std::string(5000, 'x') + "\r\n";
    // The large text stands in the middle, so there are files before the stop that must be opened
    // and files after it that must not.
    const std::vector<std::string> texts = {small, small, large, small, small};
    for (const uint64_t limit : {uint64_t(1) << 20, uint64_t(4000)}) {
        SCOPED_TRACE(limit);
        std::vector<size_t> opened;
        std::unique_ptr<CIniFile> current;
        const auto open = [&](size_t i) -> const CIniFile& {
            opened.push_back(i);
            // One file is held at a time: opening the next destroys the one before. The loader may
            // therefore not go back to an earlier file, and the module may not point into one.
            current = std::make_unique<CIniFile>(
                CIniFile::FromBytes("file" + std::to_string(i) + ".imd", texts[i]));
            return *current;
        };
        std::unique_ptr<CModuleDef> module, together;
        std::string cause;
        const bool loaded = LoadImdFiles(texts.size(), open, module, nullptr, &cause, limit);
        if (limit == 4000) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(cause, "");
            // File 2 is opened because its size counts only once it is read; files 3 and 4 are
            // never asked for.
            EXPECT_EQ(opened, (std::vector<size_t>{0, 1, 2}));
            continue;
        }
        EXPECT_TRUE(loaded);
        // The exact list rules out a file opened twice or out of order as well as one passed over.
        EXPECT_EQ(opened, (std::vector<size_t>{0, 1, 2, 3, 4}));
        ASSERT_TRUE(LoadTexts(texts, together));
        // The files were gone one by one during the first load and all present during the second;
        // equal records show that this makes no difference.
        EXPECT_EQ(Flatten(*module), Flatten(*together));
    }
}

// A section listed again is filed again from its first reading: the same record as reading it
// each time, drum kits shared.
TEST(Loader, SectionListedAgainGivesTheSameBanks) {
    // [Map] is listed three times, the last time as "map", since section names match in any case.
    // [Other] fills the same map "Main" in between, so the banks of a repeated listing must land
    // after it and not beside those of the first.
    const std::string text =
        "[IMD]\r\nName=Twice\r\n1=Map\r\n2=Other\r\n3=Map\r\n4=map\r\n"
        "[Map]\r\nName=Main\r\n1=N,1,2,3,Piano\r\n2=D,-,-,3,Kit\r\n3=N,1,2,4,E.Piano\r\n"
        "[Other]\r\nName=Main\r\n1=N,5,5,3,Between\r\n"
        "[Kit]\r\nName=Standard\r\n36=Kick\r\n";
    std::unique_ptr<CModuleDef> module;
    ASSERT_TRUE(LoadTexts({text}, module));
    const Bank piano{"Piano", 1, 2, {}}, between{"Between", 5, 5, {}}, ep{"E.Piano", 1, 2, {}};
    const Bank kit{"Standard", 255, 255, {{36, "Kick"}}};
    // Program 3 gets Piano from the first listing, Between from [Other], then Piano twice more.
    // Program 4 and the drum set are touched by [Map] alone and so hold three equal banks each.
    const Record expected{"Twice",
                          {"Main"},
                          {"Main"},
                          {{'N', "Main", 3, {piano, between, piano, piano}},
                           {'N', "Main", 4, {ep, ep, ep}},
                           {'D', "Main", 3, {kit, kit, kit}}}};
    EXPECT_EQ(Flatten(*module), expected);
    const CPC& drums = module->m_drumMaps[0]->m_pc[3];
    // Ends the test if a bank is missing, because the next check reaches for the third one.
    ASSERT_EQ(drums.GetSize(), 3);
    // The record above already shows that the key names are equal; this check is about the kit
    // itself, which the first and last banks must have in common.
    EXPECT_EQ(testutil::BankAt(drums, 0)->m_strTone.Kit(),
              testutil::BankAt(drums, 2)->m_strTone.Kit());
}

TEST(SplitString, PiecesAndDelimiters) {
    struct Row {
        std::string text;
        std::vector<std::string> pieces;
    };
    // There is one more piece than there are delimiters: the three commas of "a,,b," give four
    // pieces, the last one empty, and an empty text gives one empty piece. In the last row 0x5C is
    // the second byte of a character, so the comma after it is a real delimiter.
    const Row rows[] = {
        {"", {""}},
        {",", {"", ""}},
        {"a,,b,", {"a", "", "b", ""}},
        {"N,0,0,0,Name", {"N", "0", "0", "0", "Name"}},
        // A trail byte never starts a match: 0x81 0x2C is not a Shift-JIS character, but in a
        // double-byte code page the byte after a lead byte belongs to it.
        {"a\x81,b", {"a\x81,b"}},
        {"\x83\x5C,x", {"\x83\x5C", "x"}},
    };
    for (const Row& row : rows) {
        // Starts with an element in the vector to show that the pieces are added after what is
        // there and the vector is not cleared.
        std::vector<std::string> out{"kept"};
        SplitString(out, row.text, ",", mapweld::kShiftJisCodePage);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), row.pieces.begin(), row.pieces.end());
        EXPECT_EQ(out, expected) << row.text;
    }
    std::vector<std::string> out;
    // A delimiter of two characters counts as a whole; cut at each ":" the text would give an
    // empty piece between "a" and "b".
    SplitString(out, "a::b", "::", mapweld::kShiftJisCodePage);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
