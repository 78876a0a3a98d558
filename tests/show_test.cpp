// --show end to end: the real program on small modules of our own, each shown and compared with
// the expected tree, byte for byte; the same text on Linux and under Wine. Nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

namespace {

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
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

class Show : public ::testing::Test {
  protected:
    Spawned Run(const std::vector<std::string>& args) {
        testutil::SpawnOptions options;
        options.workingFolder = m_dir.path().u8string();
        options.env = {"LC_ALL=C.UTF-8"};
        Spawned run = testutil::Spawn(testutil::CommandLineProgram(), args, options);
        EXPECT_TRUE(run.started) << run.error;
        run.out = Text(run.out);
        run.err = Text(run.err);
        return run;
    }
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
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> args;
        int status;
        std::string out;                      // standard output, whole
        std::vector<std::string> errorParts;  // in standard error, in this order
    };
    void Expect(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            for (const auto& [name, bytes] : row.files) WriteBytes(File(name), bytes);
            const auto before = Listing();
            const Spawned run = Run(row.args);
            EXPECT_EQ(run.status, row.status) << run.err;
            EXPECT_EQ(run.out, row.out);
            size_t from = 0;
            for (const std::string& part : row.errorParts) {
                const size_t at = run.err.find(part, from);
                EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin: " << run.err;
                if (at != std::string::npos) from = at + part.size();
            }
            if (row.errorParts.empty()) {
                EXPECT_EQ(run.err, "");
            }
            EXPECT_EQ(Listing(), before) << "a file was written";
        }
    }

    TempDir m_dir;
};

// An imd file of one map section, `entries` after its Name, and `more` sections after it.
std::string Imd(const std::string& module, const std::string& map, const std::string& entries,
                const std::string& more = "") {
    return "[IMD]\r\nName=" + module + "\r\n1=M\r\n[M]\r\nName=" + map + "\r\n" + entries + more;
}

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
    const std::string synth = ReadBytes(SourceFile("examples/sample-synth.imd"));
    Expect({
        {"no file is written, so none is named",
         {{"synth.imd", synth}},
         {"--show", "-o", "out.xml", "synth.imd"},
         2,
         "",
         {"mapweld: --show writes no file: it takes no -o\n", "usage: mapweld "}},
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
         "        38 D2 Snare Drum\n"
         "synth.imd: [PresetSection] 4=N,0,0,200,Never Read: program outside 0 to 127\n"
         "synth.imd: [StandardKeys] 200=Out Of Range: drum key not a note 0 to 127\n"
         "1 file read: 1 instrument map (3 banks), 1 drum set map (2 banks), 2 drum sets with 4 "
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

}  // namespace
