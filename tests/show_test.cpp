// --show end to end: the real program on small modules of our own, each shown and compared with
// the expected tree, byte for byte; the same text on Linux and under Wine. Nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

namespace {

// The tree of Sample Synth, as --show gives it from the imd file and from its module file.
constexpr char kSampleSynthTree[] =
    "module: Sample Synth\n"
    "folder:\n"
    "maps: 1 instrument map (3 banks), 1 drum set map (2 banks)\n"
    "  instrument map: Presets\n"
    "    1 Piano 1\n"
    "      0 0 Piano 1\n"
    "      8 0 Piano 1 Wide\n"
    "    2 Piano 2\n"
    "      - - Piano 2\n"
    "  drum set map: Drums\n"
    "    1 Standard Set\n"
    "      - - Standard Set\n"
    "        36 C2 Bass Drum\n"
    "        38 D2 Snare Drum\n"
    "    17 Standard Set\n"
    "      0 1 Standard Set\n"
    "        36 C2 Bass Drum\n"
    "        38 D2 Snare Drum\n";

namespace fs = std::filesystem;
using testutil::ReadBytes;
using testutil::SourceFile;
using testutil::Spawned;
using testutil::TempDir;
using testutil::WriteBytes;

// The program's text output with line ends made LF (a redirected stream on Windows gets CR LF).
std::string Text(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR goes only when an LF comes right after it: "a\r\nb" becomes "a\nb", while a CR on
        // its own or as the last byte stays and would show up in the comparison. The test of i + 1
        // comes first so that the last byte is not looked past.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

// Each test gets a fresh fixture from GoogleTest, and so a folder of its own, but the rows of one
// test share that folder. Files written by an earlier row are still there for later ones, so
// moving or removing a row can take away the input of another.
class Show : public ::testing::Test {
  protected:
    // The program works inside the temporary folder, so rows can name files without a path. Both
    // streams come back with LF line ends, which lets one expected text serve both systems.
    Spawned Run(const std::vector<std::string>& args) {
        testutil::SpawnOptions options;
        options.workingFolder = m_dir.path().u8string();
        // The child gets a fixed locale, whatever the one of the machine running the tests,
        // because the expected texts hold names outside ASCII as UTF-8 bytes.
        options.env = {"LC_ALL=C.UTF-8"};
        Spawned run = testutil::Spawn(testutil::CommandLineProgram(), args, options);
        // A failed start is recorded but does not end the test: the caller still gets a result,
        // whose status is -1 and so matches no expected status.
        EXPECT_TRUE(run.started) << run.error;
        run.out = Text(run.out);
        run.err = Text(run.err);
        return run;
    }
    // Walks subfolders too and gathers the paths in a set, since directory iteration has no fixed
    // order and two listings must compare equal when the same entries exist. It compares names,
    // not contents.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
            names.insert(entry.path().u8string());
        return names;
    }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // A row: files to write, the arguments, and what comes out. Every run writes no file.
    struct Row {
        const char* what;
        // Written before the program runs and left in place afterwards. An empty list means that
        // the row needs no file, or uses one that an earlier row of the same test wrote.
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> args;
        // In the rows here 0 goes with a tree, 1 with input that could not be loaded or a template
        // that could not be read, and 2 with a command line that was refused.
        int status;
        std::string out;                      // standard output, whole
        // Pieces rather than the whole text, so that a row can leave out wording it does not fix.
        // An empty list is strict: standard error must then be empty.
        std::vector<std::string> errorParts;  // in standard error, in this order
    };
    // Runs the rows in the order given. The checks are EXPECT_ ones, so a failing row is reported
    // under its `what` and the rows after it still run.
    void Expect(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            for (const auto& [name, bytes] : row.files) WriteBytes(File(name), bytes);
            // Taken after the row's own files are written; otherwise those would count as files
            // made by the program.
            const auto before = Listing();
            const Spawned run = Run(row.args);
            EXPECT_EQ(run.status, row.status) << run.err;
            EXPECT_EQ(run.out, row.out);
            // The search for each part starts where the last match ended, which is what enforces
            // the order. With "cut.xml: " and then " at line ", the second must come after the
            // first. A part that is not found leaves `from` where it was, so the remaining parts
            // are still looked for.
            size_t from = 0;
            for (const std::string& part : row.errorParts) {
                const size_t at = run.err.find(part, from);
                EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin: " << run.err;
                if (at != std::string::npos) from = at + part.size();
            }
            if (row.errorParts.empty()) {
                EXPECT_EQ(run.err, "");
            }
            // Checked for refused and failed runs as well: the row with -o out.xml would fail here
            // if out.xml appeared.
            EXPECT_EQ(Listing(), before) << "a file was written";
        }
    }

    // Working folder of the runs, the place where input files are written, and the root that
    // Listing() walks.
    TempDir m_dir;
};

// An imd file of one map section, `entries` after its Name, and `more` sections after it.
std::string Imd(const std::string& module, const std::string& map, const std::string& entries,
                const std::string& more = "") {
    return "[IMD]\r\nName=" + module + "\r\n1=M\r\n[M]\r\nName=" + map + "\r\n" + entries + more;
}

// Programs count from 0 in an imd entry and from 1 in the tree: 4=N,0,0,127,Last shows as program
// 128. Programs are sorted by number, and entries with the same one share a heading named after
// the first, so "Plain", "Only LSB" and "Only MSB" stand under "5 Plain" in entry order. Keys are
// sorted too, with octave key / 12 - 1: 60 gives C4, and 127 gives 10 - 1 = 9 with remainder 7,
// hence G9.
TEST_F(Show, SmallModulesAsTrees) {
    Expect({
        {"a map section without entries gives no map",
         {{"empty.imd", Imd("Empty", "Nothing", "")}},
         {"--show", "empty.imd"},
         0,
         "module: Empty\n"
         "folder:\n"
         "maps: 0 instrument maps (0 banks), 0 drum set maps (0 banks)\n",
         {}},
        {"banks with and without bank selects, the name and folder given",
         {{"selects.imd", Imd("Selects", "Tones",
                              "1=N,-,-,4,Plain\r\n2=N,-,3,4,Only LSB\r\n3=N,7,-,4,Only MSB\r\n"
                              "4=N,0,0,127,Last\r\n5=N,127,127,0,First\r\n")}},
         {"--show", "--name", "Given", "--folder", "My Synths", "selects.imd"},
         0,
         "module: Given\n"
         "folder: My Synths\n"
         "maps: 1 instrument map (5 banks), 0 drum set maps (0 banks)\n"
         "  instrument map: Tones\n"
         "    1 First\n"
         "      127 127 First\n"
         "    5 Plain\n"
         "      - - Plain\n"
         "      - 3 Only LSB\n"
         "      7 - Only MSB\n"
         "    128 Last\n"
         "      0 0 Last\n",
         {}},
        {"a drum kit, from key 0 to key 127, and a drum set whose key section is missing",
         {{"kit.imd",
           Imd("Kit", "Drums", "1=D,-,-,0,Keys\r\n2=D,0,0,1,Missing\r\n",
               "[Keys]\r\nName=Standard\r\n127=High\r\n0=Low\r\n60=Middle\r\n61=Middle #\r\n")}},
         {"--show", "kit.imd"},
         0,
         "module: Kit\n"
         "folder:\n"
         "maps: 0 instrument maps (0 banks), 1 drum set map (2 banks)\n"
         "  drum set map: Drums\n"
         "    1 Standard\n"
         "      - - Standard\n"
         "        0 C-1 Low\n"
         "        60 C4 Middle\n"
         "        61 C#4 Middle #\n"
         "        127 G9 High\n"
         "    2\n"
         "      0 0\n",
         {}},
        {"names with characters the module's encoding lacks, as written, marked",
         {{"latin.imd",
           Imd("Caf\xE9", "R\xE9sum\xE9", "1=N,0,0,0,Na\xEFve\r\n2=N,0,1,0,Plain\r\n")}},
         {"--show", "--codepage", "1252", "latin.imd"},
         0,
         "module: [?] Caf?\n"
         "folder:\n"
         "maps: 1 instrument map (2 banks), 0 drum set maps (0 banks)\n"
         "  instrument map: [?] R?sum?\n"
         "    1 [?] Na?ve\n"
         "      0 0 [?] Na?ve\n"
         "      0 1 Plain\n",
         {"module name \"Caf\xC3\xA9\": Shift_JIS (the module's encoding) has no U+00E9"}},
    });
}

// What stops a conversion stops --show with the same status; --explain's list follows the tree.
TEST_F(Show, StatusesAndExplain) {
    // The first row writes synth.imd and the later ones use it, while missing.imd and missing.xml
    // must never be created here. In the summary, two drum sets with keys 36 and 38 each make the
    // 4 named keys, and the two entries listed above it are the 2 passed over. A failed load still
    // prints that summary on standard output, with its reason on standard error.
    const std::string synth = ReadBytes(SourceFile("examples/sample-synth.imd"));
    Expect({
        {"no file is written, so none is named",
         {{"synth.imd", synth}},
         {"--show", "-o", "out.xml", "synth.imd"},
         2,
         "",
         {"mapweld: --show writes no file: it takes no -o\n", "usage: mapweld "}},
        {"nor --list, which lists instead",
         {},
         {"--show", "--list", "synth.imd"},
         2,
         "",
         {"--show and --list go one at a time"}},
        {"--force neither",
         {},
         {"--show", "--force", "synth.imd"},
         2,
         "",
         {"--show writes no file: it takes no --force"}},
        {"a file that cannot be read",
         {},
         {"--show", "synth.imd", "missing.imd"},
         1,
         "",
         {msg::kLoadFailed, "missing.imd"}},
        {"a template that cannot be read: the module could not be made",
         {},
         {"--show", "--template", "missing.xml", "synth.imd"},
         1,
         "",
         {msg::kTemplateUnreadable, "missing.xml"}},
        {"--explain after the tree",
         {},
         {"--show", "--explain", "synth.imd"},
         0,
         std::string(kSampleSynthTree) +
             "synth.imd: [PresetSection] 4=N,0,0,200,Never Read: program outside 0 to 127\n"
             "synth.imd: [StandardKeys] 200=Out Of Range: drum key not a note 0 to 127\n"
             "1 file read: 1 instrument map (3 banks), 1 drum set map (2 banks), 2 drum sets with "
             "4 "
             "named keys; 2 entries passed over\n",
         {}},
        {"--explain of a failed load, without a tree",
         {{"plain.imd", "[Other]\r\n"}},
         {"--show", "--explain", "plain.imd"},
         1,
         "1 file read: 0 instrument maps (0 banks), 0 drum set maps (0 banks), 0 drum sets "
         "with 0 named keys; 0 entries passed over\n",
         {msg::kLoadFailed, "plain.imd: no [IMD] section"}},
    });
}

// A module file read back: ours, one written by hand in another encoding, one with parts the
// model has no place for (left alone, counted in a note, listed by --explain).
TEST_F(Show, ModuleFilesReadBack) {
    const std::string ours = ReadBytes(SourceFile("tests/fixtures/sample-synth.xml"));
    Expect({
        {"our own output of the example",
         {{"synth.xml", ours}},
         {"--show", "synth.xml"},
         0,
         kSampleSynthTree,
         {}},
        {"by hand, UTF-8: an empty map, a program named otherwise than its bank, a name Shift-JIS "
         "lacks (nothing is written, so nothing is lacking), entities",
         {{"hand.xml",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ModuleData Name=\"Caf\xC3\xA9 &amp; Co\" Folder=\"Hand\">\n"
           " <InstrumentList>\n"
           "  <Map Name=\"Empty\"/>\n"
           "  <Map Name=\"Lead\">\n"
           "   <PC Name=\"Own &quot;name&quot;\" PC=\"128\"><Bank Name=\"Saw\" MSB=\"3\"/></PC>\n"
           "  </Map>\n"
           " </InstrumentList>\n"
           " <DrumSetList><Map Name=\"Kits\"><PC Name=\"Kit\" PC=\"1\">\n"
           "  <Bank Name=\"Kit\" LSB=\"2\"><Tone Name=\"High\" Key=\"127\"/>"
           "<Tone Name=\"Low\" Key=\"0\"/></Bank>\n"
           "  <Bank Name=\"Same keys\"><Tone Name=\"Low\" Key=\"0\"/>"
           "<Tone Name=\"High\" Key=\"127\"/></Bank>\n"
           " </PC></Map></DrumSetList>\n"
           "</ModuleData>\n"}},
         {"--show", "hand.xml"},
         0,
         "module: Caf\xC3\xA9 & Co\n"
         "folder: Hand\n"
         "maps: 2 instrument maps (1 bank), 1 drum set map (2 banks)\n"
         "  instrument map: Empty\n"
         "  instrument map: Lead\n"
         "    128 Own \"name\"\n"
         "      3 - Saw\n"
         "  drum set map: Kits\n"
         "    1 Kit\n"
         "      - 2 Kit\n"
         "        0 C-1 Low\n"
         "        127 G9 High\n"
         "      - - Same keys\n"
         "        0 C-1 Low\n"
         "        127 G9 High\n",
         {}},
        {"parts the model has no place for, and numbers out of range",
         {{"parts.xml",
           "<ModuleData Name=\"P\" Priority=\"5\">\n"
           "<InstrumentList><Map Name=\"M\">\n"
           "<PC Name=\"A\" PC=\"0\"><Bank Name=\"A\"/></PC>\n"
           "<PC Name=\"B\" PC=\"2\"><Bank Name=\"B\" MSB=\"256\"/><Bank Name=\"C\" "
           "LSB=\"x\"/></PC>\n"
           "<PC Name=\"D\" PC=\"3\"><Bank Name=\"D\"><Tone Name=\"t\" Key=\"1\"/></Bank></PC>\n"
           "</Map>text</InstrumentList>\n"
           "<DrumSetList><Map Name=\"K\"><PC Name=\"E\" PC=\"4\"><Bank Name=\"E\">"
           "<Tone Name=\"u\" Key=\"128\"/></Bank></PC></Map></DrumSetList>\n"
           "<ControlChangeMacroList><Folder Name=\"f\"/></ControlChangeMacroList>\n"
           "</ModuleData>\n"}},
         {"--show", "--explain", "parts.xml"},
         0,
         "module: P\n"
         "folder:\n"
         "maps: 1 instrument map (1 bank), 1 drum set map (1 bank)\n"
         "  instrument map: M\n"
         "    3 D\n"
         "      - - D\n"
         "  drum set map: K\n"
         "    4 E\n"
         "      - - E\n"
         "parts.xml:1:1: <ModuleData> Priority=\"5\" left alone\n"
         "parts.xml:3:1: <PC> PC=\"0\" is not 1 to 128: the program and its banks left out\n"
         "parts.xml:4:21: <Bank> MSB=\"256\" is not 0 to 255: the bank and its keys left out\n"
         "parts.xml:4:47: <Bank> LSB=\"x\" is not 0 to 255: the bank and its keys left out\n"
         "parts.xml:4:1: <PC> PC=\"2\" holds no bank: left out\n"
         "parts.xml:5:36: <Tone> left alone, with all it holds\n"
         "parts.xml:2:1: <InstrumentList> holds text: left alone\n"
         "parts.xml:7:63: <Tone> Key=\"128\" is not 0 to 127: the key left out\n"
         "parts.xml:8:1: <ControlChangeMacroList> left alone, with all it holds\n"
         "read parts.xml: 1 instrument map (1 bank), 1 drum set map (1 bank); 9 parts left "
         "alone\n",
         {}},
        {"without --explain the parts are counted",
         {},
         {"--show", "parts.xml"},
         0,
         "module: P\n"
         "folder:\n"
         "maps: 1 instrument map (1 bank), 1 drum set map (1 bank)\n"
         "  instrument map: M\n"
         "    3 D\n"
         "      - - D\n"
         "  drum set map: K\n"
         "    4 E\n"
         "      - - E\n",
         {"mapweld: parts.xml: 9 parts of the file left alone (--explain lists them)\n"}},
    });
}

// Module files that cannot be shown: each says why, and where XML breaks.
TEST_F(Show, BadModuleFiles) {
    const std::string ours = ReadBytes(SourceFile("tests/fixtures/sample-synth.xml"));
    // A folder whose name ends like a module file's. It is made before the rows run, so it is in
    // both listings of each.
    fs::create_directories(m_dir.path() / "folder.xml");
    Expect({
        {"malformed: a tag left open",
         {{"open.xml",
           "<ModuleData Name=\"x\">\n <InstrumentList>\n  <Map Name=\"a\">\n"
           " </InstrumentList>\n"}},
         {"--show", "open.xml"},
         1,
         "",
         {msg::kLoadFailed, "open.xml: mismatched tag at line 4, column 4\n"}},
        {"malformed: our own file cut short",
         {{"cut.xml", ours.substr(0, ours.size() / 2)}},
         {"--show", "cut.xml"},
         1,
         "",
         {msg::kLoadFailed, "cut.xml: ", " at line "}},
        {"an encoding the parser cannot read",
         {{"euc.xml", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><ModuleData Name=\"x\"/>"}},
         {"--show", "euc.xml"},
         1,
         "",
         {msg::kLoadFailed, "euc.xml: ", "EUC-JP"}},
        {"garbage is no module file: read as an imd file, it gives nothing",
         {{"garbage.xml", std::string("\x00\xFF<Mod\x81\x7F\x01", 9) + std::string(3000, '\xFE')}},
         {"--show", "garbage.xml"},
         1,
         "",
         {msg::kLoadFailed, "garbage.xml: no [IMD] section"}},
        {"a folder", {}, {"--show", "folder.xml"}, 1, "", {msg::kLoadFailed, "folder.xml"}},
        {"with other files",
         {{"synth.xml", ours}},
         {"--show", "synth.xml", "synth.xml"},
         2,
         "",
         {"synth.xml is a module file: --show shows one module file on its own"}},
        {"with an option for imd files",
         {},
         {"--show", "--folder", "F", "synth.xml"},
         2,
         "",
         {"synth.xml is a module file, shown as it is: --folder is for the files a module is "
          "converted from"}},
    });
    // Huge: refused by its size before it is read, as any input.
    const std::string huge = File("huge.xml");
    WriteBytes(huge, "<ModuleData Name=\"x\">");
    // 64 << 20 is 67,108,864, so the file is one byte longer than 64 MiB. Growing it with
    // resize_file fills it with zero bytes without the test holding such a string in memory, which
    // a row of Expect() would need.
    fs::resize_file(fs::u8path(huge), (size_t(64) << 20) + 1);
    const Spawned run = Run({"--show", "huge.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("huge.xml: too large"), std::string::npos) << run.err;
}

#ifndef _WIN32
// Standard input is read once, as an imd file: --show does not look for a module file in it.
TEST_F(Show, StandardInputIsReadOnce) {
    // Run() has no way to set standard input, so the options are built here with the same folder
    // and locale. The output is compared without Text(), as this test is not built for Windows and
    // has no CR LF to undo.
    testutil::SpawnOptions options;
    options.workingFolder = m_dir.path().u8string();
    options.env = {"LC_ALL=C.UTF-8"};
    options.inputFile = SourceFile("examples/sample-synth.imd");
    const Spawned run =
        testutil::Spawn(testutil::CommandLineProgram(), {"--show", "/dev/stdin"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kSampleSynthTree);
}
#endif

// The files of definitions among the examples.
bool IsDefinitions(const fs::path& path) {
    // The comparison is exact and includes the dot, so an extension in capitals does not match.
    // Other files among the examples are passed over.
    return path.extension() == ".imd" || path.extension() == ".ins";
}

// The examples: one module per file of definitions in examples/, and one per folder under it of
// the files it holds. Showing the module file written of each gives the tree shown before writing
// it.
TEST_F(Show, WrittenModulesShowAsBeforeWriting) {
    // Each inner list holds the files of one module, in the order they go on the command line.
    std::vector<std::vector<std::string>> modules;
    for (const auto& entry : fs::directory_iterator(fs::u8path(SourceFile("examples")))) {
        if (entry.is_regular_file() && IsDefinitions(entry.path())) {
            modules.push_back({entry.path().u8string()});
            continue;
        }
        if (!entry.is_directory()) continue;
        std::vector<std::string> files;
        // Looks at the folder's own entries and goes no deeper.
        for (const auto& inner : fs::directory_iterator(entry.path())) {
            if (IsDefinitions(inner.path())) files.push_back(inner.path().u8string());
        }
        // Directory order is unspecified, and these files go into one module together; sorting
        // gives the program the same order on each run and machine.
        std::sort(files.begin(), files.end());
        // A folder without definitions makes no module. Leaving it out also keeps files.front()
        // valid in the loop below.
        if (!files.empty()) modules.push_back(files);
    }
    // Keeps the test from passing with nothing compared, should the examples not be found where
    // expected.
    ASSERT_GE(modules.size(), 3u);
    for (const std::vector<std::string>& files : modules) {
        SCOPED_TRACE(files.front());
        // The folder name is given both here and when writing, so that the two trees agree on
        // their "folder:" line. It cannot be given when module.xml is shown, since --show refuses
        // --folder for a module file.
        std::vector<std::string> show = {"--show", "--folder", "Examples"};
        show.insert(show.end(), files.begin(), files.end());
        const Spawned before = Run(show);
        ASSERT_EQ(before.status, 0) << before.err;
        // The same file name serves each module in turn. The ASSERT on the status below stops the
        // test when writing fails, so that a file from the module before is not compared by
        // mistake.
        std::vector<std::string> write = {"--folder", "Examples", "-o", "module.xml"};
        write.insert(write.end(), files.begin(), files.end());
        const Spawned written = Run(write);
        ASSERT_EQ(written.status, 0) << written.err;
        const Spawned after = Run({"--show", "module.xml"});
        EXPECT_EQ(after.status, 0) << after.err;
        // A module file the program wrote itself must read back without a note of parts left
        // alone. The standard error of the first run is not held to this.
        EXPECT_EQ(after.err, "");
        EXPECT_EQ(after.out, before.out);
        // Bank lines are indented by six spaces, below maps at two and programs at four. Finding
        // one shows that the equal trees are not merely equal headings with no banks under them.
        EXPECT_NE(after.out.find("\n      "), std::string::npos);  // down to the banks
    }
}

}  // namespace
