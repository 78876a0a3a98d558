// The command line end to end: the real program on real files in a temporary folder, checked by
// its exit status, its messages and the bytes it writes. Every module it writes must be
// well-formed XML.
#include <gtest/gtest.h>

#include <cstdlib>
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

#ifdef _WIN32
constexpr const char kProgramName[] = "mapweld-cli.exe";
#else
constexpr const char kProgramName[] = "mapweld";
#endif

// The module name of the Japanese example, ソフト音源 表現力, in Shift-JIS.
const std::string kJaModuleSjis =
    "\x83\x5C\x83\x74\x83\x67\x89\xB9\x8C\xB9\x20\x95\x5C\x8C\xBB\x97\xCD";
constexpr const char kJaModuleUtf8[] = "ソフト音源 表現力";

std::string Program() {
    const char* dir = std::getenv("MAPWELD_BUILD_DIR");
    return (fs::u8path(dir ? dir : ".") / kProgramName).u8string();
}

// The program's text output with line ends made LF (a redirected stream on Windows gets CR LF).
std::string Text(std::string bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

// How the program names a file of the current folder: "./name" (".\\name" on Windows).
std::string InCurrentFolder(const std::string& name) {
    return (fs::u8path(".") / fs::u8path(name)).u8string();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder with the example files copied in, where the program runs with a UTF-8 terminal.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"sample-synth.imd", "ja/instruments.imd", "ja/drums.imd"}) {
            const std::string bytes = ReadBytes(SourceFile(std::string("examples/") + name));
            ASSERT_FALSE(bytes.empty()) << name;
            WriteBytes(m_dir.File(fs::u8path(name).filename().u8string()), bytes);
        }
    }

    Spawned Run(const std::vector<std::string>& args, std::string outputFile = "") {
        testutil::SpawnOptions options;
        options.workingFolder = m_dir.path().u8string();
        options.env = {"LC_ALL=C.UTF-8"};
        options.outputFile = std::move(outputFile);
        Spawned result = testutil::Spawn(Program(), args, options);
        EXPECT_TRUE(result.started) << result.error;
        result.out = Text(result.out);
        result.err = Text(result.err);
        return result;
    }

    std::string File(const std::string& name) const { return m_dir.File(name); }
    bool Exists(const std::string& name) const { return fs::exists(fs::u8path(File(name))); }
    void ExpectWellFormed(const std::string& name) const {
        EXPECT_TRUE(testutil::WellFormedXml(File(name))) << name;
    }
    // The names of the files in the folder.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            names.insert(entry.path().filename().u8string());
        }
        return names;
    }

    TempDir m_dir;
};

TEST_F(Cli, WorkedExampleToTheDefaultFileName) {
    const Spawned run = Run({"sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        run.out,
        "wrote " + InCurrentFolder("Sample Synth.xml") +
            ": module \"Sample Synth\", 1 instrument map (3 banks), 1 drum set map (2 banks)\n");
    EXPECT_EQ(ReadBytes(File("Sample Synth.xml")),
              ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));
    ExpectWellFormed("Sample Synth.xml");
}

TEST_F(Cli, ExistingDefaultFileIsReplacedOnlyWithForce) {
    const std::string previous = "previous, much longer content than nothing at all";
    WriteBytes(File("Sample Synth.xml"), previous);

    Spawned run = Run({"sample-synth.imd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "Sample Synth.xml already exists")) << run.err;
    EXPECT_EQ(ReadBytes(File("Sample Synth.xml")), previous);

    run = Run({"--force", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(File("Sample Synth.xml")),
              ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));

    // An output named with -o is the user's choice and is replaced without --force.
    WriteBytes(File("named.xml"), previous);
    run = Run({"-o", "named.xml", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(File("named.xml")), ReadBytes(File("Sample Synth.xml")));
}

TEST_F(Cli, StandardOutputGetsTheModuleAndStandardErrorTheReport) {
    const auto before = Listing();
    const Spawned run = Run({"-o", "-", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Text(ReadBytes(SourceFile("tests/fixtures/sample-synth.xml"))));
    EXPECT_EQ(run.err,
              "wrote standard output: module \"Sample Synth\", 1 instrument map (3 banks), "
              "1 drum set map (2 banks)\n");
    EXPECT_EQ(Listing(), before);
}

TEST_F(Cli, StandardOutputBytesAreUnchanged) {
    // Captured in a file, so that nothing between the program and the test touches line ends.
    const std::string out = File("captured.xml");
    WriteBytes(out, "");
    const Spawned run = Run({"-o", "-", "instruments.imd", "drums.imd"}, out);
    EXPECT_EQ(run.status, 0) << run.err;
    const Spawned viaFile = Run({"-o", "file.xml", "instruments.imd", "drums.imd"});
    EXPECT_EQ(viaFile.status, 0) << viaFile.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(File("file.xml")));
    ExpectWellFormed("captured.xml");
}

TEST_F(Cli, JapaneseInstrumentAndDrumFilesMergeIntoOneModule) {
    const Spawned run = Run({"--folder", "ソ表", "instruments.imd", "drums.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The file name and the report show the name in the terminal's encoding.
    const std::string fileName = std::string(kJaModuleUtf8) + ".xml";
    EXPECT_EQ(run.out, "wrote " + InCurrentFolder(fileName) + ": module \"" + kJaModuleUtf8 +
                           "\", 2 instrument maps (62 banks), 1 drum set map (3 banks)\n");
    ASSERT_TRUE(Exists(fileName));
    ExpectWellFormed(fileName);

    const std::string xml = ReadBytes(File(fileName));
    const std::string expectedLines[] = {
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n",
        // The module name stays Shift-JIS; the folder typed in UTF-8 becomes Shift-JIS (ソ表).
        "<ModuleData Name=\"" + kJaModuleSjis + "\" Folder=\"\x83\x5C\x95\x5C\">\r\n",
        // 標準マップ, バリエーション, then ドラムセット: maps in the order the files bring them.
        "\t\t<Map Name=\"\x95\x57\x8F\x80\x83\x7D\x83\x62\x83\x76\">\r\n",
        "\t\t<Map Name=\"\x83\x6F\x83\x8A\x83\x47\x81\x5B\x83\x56\x83\x87\x83\x93\">\r\n",
        // ソロ ギター & ハーモニクス, escaped, with MSB 16.
        "\t\t\t\t<Bank Name=\"\x83\x5C\x83\x8D\x20\x83\x4D\x83\x5E\x81\x5B\x20&amp;\x20\x83\x6E\x81"
        "\x5B\x83\x82\x83\x6A\x83\x4E\x83\x58\" LSB=\"0\" MSB=\"16\" />\r\n",
        // ゾウの鳴き声 <効果音>: no bank select, program 128.
        "\t\t\t<PC Name=\"\x83\x5D\x83\x45\x82\xCC\x96\xC2\x82\xAB\x90\xBA\x20&lt;\x8C\xF8\x89\xCA"
        "\x89\xB9&gt;\" PC=\"128\">\r\n",
        "\t\t<Map Name=\"\x83\x68\x83\x89\x83\x80\x83\x5A\x83\x62\x83\x67\">\r\n",
        // 和楽器 セット with the key 45, 能管 ヒシギ.
        "\t\t\t<PC Name=\"\x98\x61\x8A\x79\x8A\xED\x20\x83\x5A\x83\x62\x83\x67\" PC=\"49\">\r\n",
        "\t\t\t\t\t<Tone Name=\"\x94\x5C\x8A\xC7\x20\x83\x71\x83\x56\x83\x4D\" Key=\"45\" />\r\n",
    };
    size_t from = 0;
    for (const std::string& line : expectedLines) {
        const size_t at = xml.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line;
        from = at + line.size();
    }
}

TEST_F(Cli, NameAndFolderFromTheCommandLine) {
    const Spawned run = Run({"--name", "A&B <x>", "--folder=Pads", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    // < and > cannot stand in a file name.
    ASSERT_TRUE(Exists("A&B _x_.xml"));
    const std::string xml = ReadBytes(File("A&B _x_.xml"));
    EXPECT_TRUE(Contains(xml, "<ModuleData Name=\"A&amp;B &lt;x&gt;\" Folder=\"Pads\">\r\n"));
    ExpectWellFormed("A&B _x_.xml");
}

TEST_F(Cli, NameTheCodePageCannotHoldIsWrittenWithQuestionMarksAndAWarning) {
    const Spawned run = Run({"--name", "한국", "-o", "out.xml", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "warning: --name \"한국\"")) << run.err;
    EXPECT_TRUE(Contains(ReadBytes(File("out.xml")), "Name=\"??\""));
}

TEST_F(Cli, CodePageOptionChangesHowNamesAreShown) {
    // E9 is é in code page 1252 and a lead byte in 932.
    WriteBytes(File("latin.imd"), "[IMD]\r\nName=Caf\xE9\r\n");
    const Spawned run = Run({"--codepage", "1252", "latin.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "module \"Café\"")) << run.out;
    EXPECT_TRUE(Exists("Café.xml"));
}

// Every way a conversion or a call can fail: the exit status, the fixed message, the detail, and
// no module file left behind.
TEST_F(Cli, Failures) {
    WriteBytes(File("nameless.imd"), "[IMD]\r\n1=Maps\r\n[Maps]\r\nName=M\r\n1=N,0,0,0,P\r\n");
    WriteBytes(File("empty-template.xml"), "");
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> errorParts;  // in this order
    } rows[] = {
        // Load failures.
        {"no file names the module",
         {"nameless.imd"},
         1,
         {std::string("mapweld: ") + msg::kLoadFailed + "\n",
          "mapweld: no file gives a module name"}},
        {"missing file",
         {"missing.imd"},
         1,
         {std::string("mapweld: ") + msg::kLoadFailed + "\n", "mapweld: missing.imd: "}},
        {"a folder given as a file", {"."}, 1, {msg::kLoadFailed, "mapweld: .: "}},
        // Template failures.
        {"missing template",
         {"--template", "none.xml", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kTemplateUnreadable + "\n", "mapweld: none.xml: "}},
        {"empty template",
         {"--template", "empty-template.xml", "sample-synth.imd"},
         1,
         {msg::kTemplateUnreadable, "empty-template.xml: the template is empty"}},
        {"missing template, standard output",
         {"--template=none.xml", "-o", "-", "sample-synth.imd"},
         1,
         {msg::kTemplateUnreadable, "none.xml: "}},
        // The destination.
        {"output in a missing folder",
         {"-o", "no/such/folder.xml", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kDestinationNotOpened + "\n", "no/such/folder.xml: "}},
        // Bad usage.
        {"no files",
         {},
         2,
         {std::string("mapweld: ") + msg::kNoImdFiles + "\n", "usage: mapweld "}},
        {"empty name",
         {"--name=", "sample-synth.imd"},
         2,
         {std::string("mapweld: ") + msg::kEnterModuleName + "\n", "usage: mapweld "}},
        {"unknown option",
         {"--nmae", "X", "sample-synth.imd"},
         2,
         {"mapweld: unknown option --nmae\n", "usage: mapweld ", "mapweld --help"}},
        {"missing value", {"sample-synth.imd", "-o"}, 2, {"mapweld: -o needs a value\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto before = Listing();
        const Spawned run = Run(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        size_t from = 0;
        for (const std::string& part : row.errorParts) {
            const size_t at = run.err.find(part, from);
            EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin: " << run.err;
            if (at != std::string::npos) from = at + part.size();
        }
        EXPECT_EQ(Listing(), before) << "a file was left behind";
    }
}

TEST_F(Cli, UnreadableFileIsSkippedWithAWarning) {
    const Spawned run = Run({"-o", "out.xml", "missing.imd", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.rfind("mapweld: warning: skipped missing.imd: ", 0) == 0) << run.err;
    EXPECT_EQ(ReadBytes(File("out.xml")), ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));
}

#ifndef _WIN32
TEST_F(Cli, WriteFailuresAreReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Spawned run = Run({"-o", "/dev/full", "sample-synth.imd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, std::string("mapweld: ") + msg::kWriteFailed + "\nmapweld: /dev/full: "))
        << run.err;

    run = Run({"-o", "-", "sample-synth.imd"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, std::string(msg::kWriteFailed) + "\nmapweld: standard output: "))
        << run.err;
}
#endif

TEST_F(Cli, HelpAndVersion) {
    const auto before = Listing();
    Spawned run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: mapweld [--name NAME] [--folder FOLDER] [--template FILE] "
                            "[-o OUTPUT] [--force]",
                            0),
              0u)
        << run.out;
    EXPECT_TRUE(Contains(run.out, "--codepage N")) << run.out;
    EXPECT_EQ(run.err, "");

    run = Run({"--version", "whatever.imd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("mapweld ", 0), 0u);
    EXPECT_NE(run.out.find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(Listing(), before);
}

}  // namespace
