// The command line end to end: the real program on real files in a temporary folder, checked by
// its exit status, its messages and the bytes it writes. Every module it writes must be
// well-formed XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::Output;
using testutil::ReadBytes;
using testutil::SourceFile;
using testutil::Spawned;
using testutil::TempDir;
using testutil::WriteBytes;

// The module name of the Japanese example, ソフト音源 表現力, in Shift-JIS.
const std::string kJaModuleSjis =
    "\x83\x5C\x83\x74\x83\x67\x89\xB9\x8C\xB9\x20\x95\x5C\x8C\xBB\x97\xCD";
constexpr const char kJaModuleUtf8[] = "ソフト音源 表現力";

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

    // A run in the folder; standard output is captured, unless it goes to `output` (a file:
    // `outputFile`).
    testutil::SpawnOptions Options(Output output = Output::Captured,
                                   std::string outputFile = "") const {
        testutil::SpawnOptions options;
        options.workingFolder = m_dir.path().u8string();
        options.env = {"LC_ALL=C.UTF-8"};
        options.output = output;
        options.outputFile = std::move(outputFile);
        return options;
    }
    // A run to its end, with line ends made LF.
    static Spawned Ended(testutil::Running& running) {
        Spawned result = running.Wait();
        EXPECT_TRUE(result.started) << result.error;
        result.out = Text(result.out);
        result.err = Text(result.err);
        return result;
    }
    Spawned Run(const std::vector<std::string>& args, Output output = Output::Captured,
                std::string outputFile = "") {
        testutil::Running running = testutil::Start(testutil::CommandLineProgram(), args,
                                                    Options(output, std::move(outputFile)));
        return Ended(running);
    }

    // A run that fails: its status and the parts of its messages, in order.
    struct Failure {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> errorParts;
    };
    // Each run fails as its row says, prints nothing on standard output and leaves no file.
    void ExpectFailures(const std::vector<Failure>& rows) {
        for (const Failure& row : rows) {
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

// Default names fit what the system takes (255 bytes on POSIX systems, 255 UTF-16 units on
// Windows), cut between whole characters, and never name a folder.
TEST_F(Cli, DefaultNamesFitTheSystem) {
    std::string sounds;  // 音 128 times: 384 bytes of UTF-8, 128 UTF-16 units
    for (int i = 0; i < 128; ++i) sounds += "\xE9\x9F\xB3";
#ifdef _WIN32
    const std::string fitted = sounds;
#else
    const std::string fitted = sounds.substr(0, 83 * 3);
#endif
    const struct {
        std::string name;
        std::string file;
    } rows[] = {
        {".", "_.xml"},
        {"..", "__.xml"},
        {std::string(251, 'n'), std::string(251, 'n') + ".xml"},
        {std::string(300, 'm'), std::string(251, 'm') + ".xml"},
        {sounds, fitted + ".xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.size());
        const Spawned run = Run({"--name", row.name, "sample-synth.imd"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Exists(row.file)) << run.out;
        ExpectWellFormed(row.file);
    }
    EXPECT_EQ(Listing().size(), 3u + std::size(rows));
}

// Names read from the files go through the same rule: a byte below 0x40 after a Shift-JIS lead
// byte is a character of its own (a slash makes no folder, an escape reaches no file name), and
// no name starts with a dot.
TEST_F(Cli, DefaultNamesFromFilesAreSafe) {
    const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD, for the stray lead byte
    const struct {
        const char* what;
        std::string name;  // Name in [IMD], Shift-JIS
        std::string file;  // UTF-8
    } rows[] = {
        {"a lead byte, then a slash", "a\x81/b", "a" + kReplacement + "_b.xml"},
        {"a lead byte, then a colon", "a\x81:c", "a" + kReplacement + "_c.xml"},
        {"a lead byte, then escape",
         "a\x81\x1B"
         "d",
         "a" + kReplacement + "_d.xml"},
        {"two dots", "..", "__.xml"},
        {"a Shift-JIS name", kJaModuleSjis, std::string(kJaModuleUtf8) + ".xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(File("named.imd"), "[IMD]\r\nName=" + row.name +
                                          "\r\n1=Maps\r\n[Maps]\r\nName=M\r\n1=N,0,0,0,P\r\n");
        const Spawned run = Run({"named.imd"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Exists(row.file)) << run.out;
    }
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        EXPECT_FALSE(entry.is_directory()) << entry.path().u8string();
    }
    EXPECT_EQ(Listing().size(), 4u + std::size(rows));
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
    const Spawned run = Run({"-o", "-", "instruments.imd", "drums.imd"}, Output::File, out);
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

// --name gives a module whose file names it with blanks only a name.
TEST_F(Cli, NameReplacesABlankNameFromAFile) {
    WriteBytes(File("blank.imd"),
               "[IMD]\r\nName=\"   \"\r\n1=Maps\r\n[Maps]\r\nName=M\r\n1=N,0,0,0,P\r\n");
    const Spawned run = Run({"--name", "Named", "blank.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Exists("Named.xml"));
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
    // A quoted value keeps its blanks; 81 40 is an ideographic space.
    WriteBytes(File("blank.imd"), "[IMD]\r\nName=\"  \x81\x40 \"\r\n");
    WriteBytes(File("empty-template.xml"), "");
    ExpectFailures({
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
        {"a name of only blanks",
         {"--name", "   ", "sample-synth.imd"},
         2,
         {std::string("mapweld: ") + msg::kBlankModuleName + "\n",
          "mapweld: --name \"   \" holds only blanks\n", "usage: mapweld "}},
        {"a name of ideographic spaces and a tab",
         {"--name=\xE3\x80\x80\t\xE3\x80\x80", "sample-synth.imd"},
         2,
         {msg::kBlankModuleName,
          "mapweld: --name \"\xE3\x80\x80\\x09\xE3\x80\x80\" holds only blanks"}},
        // A name of only blanks from a file fails the conversion, with the file that gave it.
        {"a file's name of only blanks",
         {"nameless.imd", "blank.imd", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kBlankModuleName + "\n",
          "mapweld: blank.imd: the module name (Name in the [IMD] section) holds only blanks"}},
        {"unknown option",
         {"--nmae", "X", "sample-synth.imd"},
         2,
         {"mapweld: unknown option --nmae\n", "usage: mapweld ", "mapweld --help"}},
        {"missing value", {"sample-synth.imd", "-o"}, 2, {"mapweld: -o needs a value\n"}},
        // Control characters in paths are shown escaped: no line can be forged.
        {"a path holding a line end",
         {"-o", "no\nmapweld: such/x.xml", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kDestinationNotOpened + "\n",
          "mapweld: no\\x0Amapweld: such/x.xml: "}},
        {"a path holding a terminal escape",
         {"-o", "no/\x1B[2Jx.xml", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kDestinationNotOpened + "\n",
          "mapweld: no/\\x1B[2Jx.xml: "}},
    });
}

// A destination its owner made read-only is left as it is, on every system: refused with the
// system's reason, nothing written beside it.
TEST_F(Cli, ReadOnlyDestinationIsLeftAsItIs) {
    WriteBytes(File("read-only.xml"), "the previous module file");
    fs::permissions(fs::u8path(File("read-only.xml")),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ExpectFailures({
        {"a read-only destination",
         {"-o", "read-only.xml", "sample-synth.imd"},
         1,
         {std::string("mapweld: ") + msg::kDestinationNotOpened + "\n",
          "mapweld: read-only.xml: "}},
    });
    EXPECT_EQ(ReadBytes(File("read-only.xml")), "the previous module file");
    fs::permissions(fs::u8path(File("read-only.xml")), fs::perms::owner_write,
                    fs::perm_options::add);
}

// An input that cannot be read at all (missing, a folder, over the size limit) fails the
// conversion, beside good ones too: the module would lack its maps. Nothing is written, the file
// already there stays, and every such file is named with the reason. A file that is read but gives
// nothing is only warned about.
TEST_F(Cli, InputThatCannotBeReadFailsTheConversion) {
    const std::string previous = "the previous module file\r\n";
    WriteBytes(File("out.xml"), previous);
    // Past the size limit by one byte, taking no room on disk.
    WriteBytes(File("large.imd"), "[IMD]\r\nName=Large\r\n");
    fs::resize_file(fs::u8path(File("large.imd")), mapweld::kMaxReadBytes + 1);
    const std::string failed = std::string("mapweld: ") + msg::kLoadFailed + "\n";
    ExpectFailures({
        {"a missing file after a good one",
         {"-o", "out.xml", "sample-synth.imd", "missing.imd"},
         1,
         {failed, "mapweld: missing.imd: "}},
        {"a folder and a file over the limit, between good ones",
         {"-o", "out.xml", "instruments.imd", ".", "drums.imd", "large.imd", "sample-synth.imd"},
         1,
         {failed, "mapweld: .: ",
          "mapweld: large.imd: " + mapweld::TooLargeReason(mapweld::kMaxReadBytes) + "\n"}},
        {"a missing file, the module to the default name",
         {"missing.imd", "sample-synth.imd"},
         1,
         {failed, "mapweld: missing.imd: "}},
    });
    EXPECT_EQ(ReadBytes(File("out.xml")), previous);

    // Read, but nothing in it: a warning, and the module without it.
    WriteBytes(File("empty.imd"), "");
    const Spawned run = Run({"-o", "out.xml", "sample-synth.imd", "empty.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "mapweld: warning: empty.imd: no [IMD] section, so nothing is read from this file\n");
    EXPECT_EQ(ReadBytes(File("out.xml")), ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));
}

// Control characters in the module name (terminal escapes here) are shown escaped in every line
// that names it: the report of the written file, on standard output or standard error, and the
// warning.
TEST_F(Cli, ModuleNameIsShownWithItsControlCharactersEscaped) {
    WriteBytes(File("escapes.imd"),
               "[IMD]\r\nName=A\x1B[2J\x1B]0;title\x07Z\r\n1=Map\r\n[Map]\r\nName=M\r\n"
               "1=N,0,0,0,P\r\n");
    const std::string shown = "A\\x1B[2J\\x1B]0;title\\x07Z";
    const std::string warning = "mapweld: warning: module name \"" + shown +
                                "\" holds a control character, which Velmar's XML cannot carry\n";
    const std::string described =
        "module \"" + shown + "\", 1 instrument map (1 bank), 0 drum set maps (0 banks)\n";

    Spawned run = Run({"-o", "out.xml", "escapes.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote out.xml: " + described);
    EXPECT_EQ(run.err, warning);

    run = Run({"-o", "-", "escapes.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, warning + "wrote standard output: " + described);

    // Given by --name with a character Shift-JIS lacks (한), and a C1 control (CSI, U+009B) read
    // from UTF-8.
    run = Run({"--name", "\xED\x95\x9C\x1B[31m", "-o", "out.xml", "escapes.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "mapweld: warning: --name \"\xED\x95\x9C\\x1B[31m\": code page 932 "
                         "cannot hold every character; written as \"?\\x1B[31m\"\n"))
        << run.err;
    EXPECT_EQ(run.out,
              "wrote out.xml: module \"?\\x1B[31m\", 1 instrument map (1 bank), 0 drum set "
              "maps (0 banks)\n");
    WriteBytes(File("c1.imd"),
               "[IMD]\r\nName=C\xC2\x9B"
               "31m\r\n");
    run = Run({"--codepage", "65001", "-o", "out.xml", "c1.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "wrote out.xml: module \"C\\x9B31m\", 0 instrument maps (0 banks), 0 drum "
              "set maps (0 banks)\n");
}

#ifndef _WIN32
TEST_F(Cli, WriteFailuresAreReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Spawned run = Run({"-o", "/dev/full", "sample-synth.imd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, std::string("mapweld: ") + msg::kWriteFailed + "\nmapweld: /dev/full: "))
        << run.err;

    run = Run({"-o", "-", "sample-synth.imd"}, Output::Full);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, std::string(msg::kWriteFailed) + "\nmapweld: standard output: "))
        << run.err;
}
#endif

#ifdef _WIN32
// A standard output that cannot be written, a full device (under Wine, the system's own) or none
// at all: whatever was lost is said on standard error, with status 1.
TEST_F(Cli, StandardOutputThatCannotBeWritten) {
    if (!testutil::CanOpen(testutil::kFullDevice))
        GTEST_SKIP() << "no " << testutil::kFullDevice << " (the tests run under Wine)";
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version"},
        {"--explain", "-o", "explained.xml", "sample-synth.imd"},
        {"-o", "out.xml", "sample-synth.imd"},
        {"-o", "-", "sample-synth.imd"}};
    for (const std::vector<std::string>& args : commands) {
        for (const Output output : {Output::Full, Output::Closed}) {
            const Spawned run = Run(args, output);
            SCOPED_TRACE(args.front() +
                         (output == Output::Closed ? ", no standard output" : ", full"));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(Contains(run.err, "mapweld: standard output: ")) << run.err;
        }
    }
    // The modules themselves were written whole; only what was said of them was lost.
    ExpectWellFormed("explained.xml");
    ExpectWellFormed("out.xml");
}
#endif

#ifdef _WIN32
// Inputs and templates past the size limit, found from the size (a sparse file of 100 GiB), a
// device that never ends (under Wine, the system's own), which is not read, and a destination
// device that fills: refused with status 1, and nothing written.
TEST_F(Cli, InputsPastTheLimitAndADeviceThatFills) {
    const std::string zero = "Z:\\dev\\zero";
    if (!testutil::CanOpen(zero) || !testutil::CanOpen(testutil::kFullDevice))
        GTEST_SKIP() << "no " << zero << " or " << testutil::kFullDevice
                     << " (the tests run under Wine)";
    {
        // One byte written 100 GiB in: the file system keeps the rest as a hole. (The C runtime's
        // resize takes no size past 4 GiB.)
        std::ofstream sparse(fs::u8path(File("sparse.imd")), std::ios::binary);
        sparse.seekp((std::streamoff(100) << 30) - 1);
        sparse.put('\n');
        ASSERT_TRUE(sparse.good());
    }
    const std::string tooLarge = mapweld::TooLargeReason(mapweld::kMaxReadBytes);
    const std::string full = testutil::kFullDevice;
    ExpectFailures({
        {"a sparse input of 100 GiB",
         {"-o", "out.xml", "sparse.imd"},
         1,
         {msg::kLoadFailed, "mapweld: sparse.imd: " + tooLarge}},
        {"a sparse template of 100 GiB",
         {"--template", "sparse.imd", "-o", "out.xml", "sample-synth.imd"},
         1,
         {msg::kTemplateUnreadable, "mapweld: sparse.imd: " + tooLarge}},
        {"an endless input",
         {"-o", "out.xml", zero},
         1,
         {msg::kLoadFailed, zero + ": " + mapweld::NotAFileReason("a device")}},
        {"an endless template",
         {"--template", zero, "-o", "out.xml", "sample-synth.imd"},
         1,
         {msg::kTemplateUnreadable, zero + ": " + mapweld::NotAFileReason("a device")}},
        {"a destination device that fills",
         {"-o", full, "sample-synth.imd"},
         1,
         {msg::kWriteFailed, "mapweld: " + full + ": "}},
    });
}

// Two runs without --force that write the same default name at once: exactly one writes it, the
// other says that the file exists, and the file is whole.
TEST_F(Cli, TwoRunsCreatingOneFile) {
    auto expected = Listing();
    expected.insert("Sample Synth.xml");
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string program = testutil::CommandLineProgram();
        testutil::Running startedA =
            testutil::Start(program, {"--folder", "A", "sample-synth.imd"}, Options());
        testutil::Running startedB =
            testutil::Start(program, {"--folder", "B", "sample-synth.imd"}, Options());
        const Spawned a = Ended(startedA), b = Ended(startedB);
        ASSERT_EQ(a.status + b.status, 1) << a.err << b.err;
        EXPECT_TRUE(Contains((a.status == 1 ? a : b).err, "Sample Synth.xml already exists"))
            << a.err << b.err;
        const std::string written = ReadBytes(File("Sample Synth.xml"));
        EXPECT_TRUE(Contains(written, a.status == 0 ? "Folder=\"A\"" : "Folder=\"B\""));
        EXPECT_TRUE(Contains(written, "</ModuleData>"));
        EXPECT_EQ(Listing(), expected);
        fs::remove(fs::u8path(File("Sample Synth.xml")));
    }
}

// The largest files a read takes, all line ends (CR LF pairs; lone LFs, one line per byte, after a
// module name): the run ends in seconds, and its memory follows what the load keeps, not the tens
// of millions of lines.
TEST_F(Cli, LargestFilesOfBlankLines) {
    const std::string start = "[IMD]\r\nName=Blank\r\n";
    std::string bytes(mapweld::kMaxReadBytes, '\n');
    for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = '\r';
    WriteBytes(File("blank.imd"), bytes);
    bytes.assign(mapweld::kMaxReadBytes, '\n').replace(0, start.size(), start);
    WriteBytes(File("named-blank.imd"), bytes);
    bytes = std::string();
    const std::string previous = "the previous module file\r\n";
    WriteBytes(File("out.xml"), previous);
    const auto before = Listing();
    // Twice what is read, and room for the program and Wine (whose own part is some 18 MB).
    const long boundKb = 2 * static_cast<long>(mapweld::kMaxReadBytes / 1024) + 16 * 1024;
    const struct {
        const char* file;
        int status;
        std::string message;  // standard error begins with it
    } rows[] = {
        {"blank.imd", 1, std::string("mapweld: ") + msg::kLoadFailed + "\n"},
        {"named-blank.imd", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        testutil::SpawnOptions options = Options();
        options.timeLimit = testutil::kStuckAfterSeconds;
        testutil::Running running =
            testutil::Start(testutil::CommandLineProgram(), {"-o", "out.xml", row.file}, options);
        const Spawned run = Ended(running);
        ASSERT_FALSE(run.timedOut) << "still running after " << options.timeLimit << " s";
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err.substr(0, row.message.size()), row.message) << run.err;
        if (row.status == 0) {
            EXPECT_EQ(run.out.rfind("wrote out.xml: module \"Blank\"", 0), 0u) << run.out;
            EXPECT_TRUE(Contains(ReadBytes(File("out.xml")), "<ModuleData Name=\"Blank\""));
            ExpectWellFormed("out.xml");
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(Contains(run.err, "mapweld: no file gives a module name")) << run.err;
            EXPECT_EQ(ReadBytes(File("out.xml")), previous);
        }
        EXPECT_EQ(Listing(), before);
        // A figure of 0 would make the bound say nothing.
        EXPECT_GT(run.peakKb, 0) << "the system told no peak memory";
        EXPECT_LE(run.peakKb, boundKb) << "peak " << run.peakKb << " KB";
        std::printf("  %-16s %6.2f s %8ld KB\n", row.file, run.seconds, run.peakKb);
    }
}

#endif

// A copy of the program whose large allocations fail on request (refusing_new.cpp), to see what
// the program does when memory runs out or any other exception escapes the conversion.
std::string RefusingProgram() {
#ifdef _WIN32
    const char name[] = "mapweld-cli-refusing.exe";
#else
    const char name[] = "mapweld-refusing";
#endif
    const char* dir = std::getenv("MAPWELD_BUILD_DIR");
    return (fs::u8path(dir ? dir : ".") / name).u8string();
}

// Out of memory, or any other exception out of the conversion: status 1 and one line on standard
// error, nothing on standard output, and the destination as it was, with no temporary file.
TEST_F(Cli, ExceptionsOutOfTheConversion) {
    // One line of 20 MB: reading it takes one request of its whole size.
    WriteBytes(File("large.imd"), std::string(size_t(20) << 20, 'A'));
    // One map of 5,000 banks: 160 KB read, a module of 280 KB.
    std::string wide = "[IMD]\r\nName=Wide\r\n1=Map\r\n[Map]\r\nName=Many\r\n";
    for (int i = 0; i < 5000; ++i) {
        wide += std::to_string(i + 1) + "=N,0," + std::to_string(i / 128) + "," +
                std::to_string(i % 128) + ",Bank number " + std::to_string(i) + "\r\n";
    }
    WriteBytes(File("wide.imd"), wide);
    const std::string previous = "the previous module file\r\n";
    WriteBytes(File("out.xml"), previous);
    const auto before = Listing();
    const size_t kLarge = size_t(16) << 20;
    const struct {
        const char* what;
        const char* file;
        size_t refusedAbove;
        const char* refusedWith;
        std::string message;  // the line on standard error begins with it
    } rows[] = {
        {"out of memory while reading", "large.imd", kLarge, "bad_alloc", "mapweld: out of memory"},
        // The load asks for nothing above 200,000 bytes; the export's buffer (256 KB for a module
        // this size) is the first such request, made once the temporary file is open.
        {"out of memory while writing", "wide.imd", 200000, "bad_alloc", "mapweld: out of memory"},
        {"another exception", "large.imd", kLarge, "exception",
         "mapweld: internal error: a request the test refused\n"},
        {"an exception of no standard type", "large.imd", kLarge, "unknown",
         "mapweld: internal error: an unknown exception\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testutil::SpawnOptions options = Options();
        options.env.push_back("MAPWELD_TEST_REFUSED_ABOVE=" + std::to_string(row.refusedAbove));
        options.env.push_back(std::string("MAPWELD_TEST_REFUSED_WITH=") + row.refusedWith);
        options.timeLimit = testutil::kStuckAfterSeconds;
        testutil::Running running =
            testutil::Start(RefusingProgram(), {"-o", "out.xml", row.file}, options);
        const Spawned run = Ended(running);
        ASSERT_FALSE(run.timedOut) << "still running after " << options.timeLimit << " s";
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, row.message.size()), row.message) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(ReadBytes(File("out.xml")), previous);
        EXPECT_EQ(Listing(), before);
    }

    // The copy is the program: under the same refusal, a file that needs no large request
    // converts as it always does.
    testutil::SpawnOptions options = Options();
    options.env.push_back("MAPWELD_TEST_REFUSED_ABOVE=" + std::to_string(kLarge));
    testutil::Running running =
        testutil::Start(RefusingProgram(), {"-o", "out.xml", "sample-synth.imd"}, options);
    const Spawned run = Ended(running);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(File("out.xml")), ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));
}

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

// --explain: one line per entry the load passed over (and per note), then a summary; the module
// written is the same byte for byte.
TEST_F(Cli, ExplainListsEveryEntryPassedOverAndLeavesTheOutputAlone) {
    const std::string fixture = ReadBytes(SourceFile("tests/fixtures/explain/every-reason.imd"));
    ASSERT_FALSE(fixture.empty());
    WriteBytes(File("every-reason.imd"), fixture);
    const std::string explained =
        // [Maps] through 1=Maps: its entries, and the keys of its drum set at the D entry.
        "every-reason.imd: [Maps] 2=N,0,0,1: fewer than five fields\n"
        "every-reason.imd: [Maps] 3=X,0,0,1,Strange: type neither N nor D\n"
        "every-reason.imd: [Maps] 4=N,0,0,128,Too High: program outside 0 to 127\n"
        "every-reason.imd: [Keys] 37=: drum key with an empty value\n"
        "every-reason.imd: [Keys] 128=Too High: drum key not a note 0 to 127\n"
        "every-reason.imd: [Keys] -1=Too Low: drum key not a note 0 to 127\n"
        "every-reason.imd: [Maps] 6=D,-,-,1,NoKeys: drum key section [NoKeys] is missing: the "
        "drum set has no name and no key names\n"
        // The rest of [IMD]; [maps] is [Maps] again, and its entries are not listed twice.
        "every-reason.imd: [IMD] 2=: empty value, names no map section\n"
        "every-reason.imd: [IMD] 3=Missing: map section [Missing] is missing\n"
        "every-reason.imd: [IMD] 4=Nameless: map section [Nameless] has no Name, so none of its "
        "entries is read\n"
        "every-reason.imd: [IMD] 5=maps: map section [maps] is listed again: its entries are read "
        "twice\n"
        "1 file read: 1 instrument map (2 banks), 1 drum set map (4 banks), 4 drum sets with 2 "
        "named keys; 9 entries passed over\n";
    const std::string described =
        "module \"Every Reason\", 1 instrument map (2 banks), 1 drum set map (4 banks)\n";

    Spawned run = Run({"--explain", "-o", "with.xml", "every-reason.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, explained + "wrote with.xml: " + described);
    EXPECT_EQ(run.err, "");
    run = Run({"-o", "without.xml", "every-reason.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote without.xml: " + described);
    ASSERT_TRUE(Exists("with.xml"));
    EXPECT_EQ(ReadBytes(File("with.xml")), ReadBytes(File("without.xml")));
    ExpectWellFormed("with.xml");

    // With the module on standard output, the list goes to standard error with the report.
    const std::string captured = File("captured.xml");
    run = Run({"-o", "-", "--explain", "every-reason.imd"}, Output::File, captured);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, explained + "wrote standard output: " + described);
    EXPECT_EQ(ReadBytes(captured), ReadBytes(File("without.xml")));
}

TEST_F(Cli, ExplainNamesEachFileAndShowsNamesInTheTerminalEncoding) {
    // Shift-JIS: the map section ソ, the drum key section キット with the key name ソロ, and an
    // entry with a control character.
    WriteBytes(File("ja.imd"),
               "[IMD]\r\nName=J\r\n1=\x83\x5C\r\n[\x83\x5C]\r\nName=M\r\n"
               "1=D,-,-,0,\x83\x4C\x83\x62\x83\x67\r\n2=N,\x01\r\n"
               "[\x83\x4C\x83\x62\x83\x67]\r\n200=\x83\x5C\x83\x8D\r\n");
    // A file that cannot be read fails the conversion; the list still tells what was read.
    const Spawned run =
        Run({"--explain", "-o", "out.xml", "ja.imd", "missing.imd", "sample-synth.imd"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "ja.imd: [キット] 200=ソロ: drum key not a note 0 to 127\n"
              "ja.imd: [ソ] 2=N,\\x01: fewer than five fields\n"
              "sample-synth.imd: [PresetSection] 4=N,0,0,200,Never Read: program outside 0 to "
              "127\n"
              // [StandardKeys] is read for each of its two D entries, and listed once.
              "sample-synth.imd: [StandardKeys] 200=Out Of Range: drum key not a note 0 to 127\n"
              "2 of 3 files read: 1 instrument map (3 banks), 2 drum set maps (3 banks), 3 drum "
              "sets with 4 named keys; 4 entries passed over\n");
    EXPECT_EQ(
        run.err.rfind(std::string("mapweld: ") + msg::kLoadFailed + "\nmapweld: missing.imd: ", 0),
        0u)
        << run.err;
    EXPECT_FALSE(Exists("out.xml"));
}

TEST_F(Cli, ExplainListsAlsoWhenTheLoadFails) {
    WriteBytes(File("nameless.imd"), "[IMD]\n1=Maps\n[Maps]\n1=N,0,0,0,P\n");
    const Spawned run = Run({"--explain", "nameless.imd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "nameless.imd: [IMD] 1=Maps: map section [Maps] has no Name, so none of its entries "
              "is read\n"
              "1 file read: 0 instrument maps (0 banks), 0 drum set maps (0 banks), 0 drum sets "
              "with 0 named keys; 1 entry passed over\n");
    EXPECT_TRUE(Contains(run.err, msg::kLoadFailed)) << run.err;
}

// Warnings: on standard error, with the module written all the same and the exit status 0. Rows
// without a warning prove that it does not fire where it must not.
TEST_F(Cli, WarningsGoToStandardErrorAndChangeNothing) {
    const struct {
        const char* what;
        std::string content;  // of extra.imd, converted after base.imd (which names the module)
        std::vector<std::string> options;
        std::string warnings;  // the whole of standard error
    } rows[] = {
        {"a file without [IMD]",
         "[Maps]\nName=M\n1=N,0,0,0,P\n",
         {},
         "mapweld: warning: extra.imd: no [IMD] section, so nothing is read from this file\n"},
        {"a file without a module name",
         "[IMD]\n1=S\n[S]\nName=M\n1=N,0,0,0,P\n",
         {},
         "mapweld: warning: extra.imd: no module name (Name in the [IMD] section)\n"},
        {"an empty module name",
         "[IMD]\nName=\n",
         {},
         "mapweld: warning: extra.imd: no module name (Name in the [IMD] section)\n"},
        {"UTF-8 without a byte-order mark",
         "[IMD]\nName=\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E\n",  // ピアノ
         {},
         "mapweld: extra.imd: read as UTF-8 (no byte-order mark, but valid UTF-8 throughout)\n"},
        {"UTF-8 without a byte-order mark, code page named",
         "[IMD]\nName=\xE3\x83\x94\n",
         {"--codepage", "932"},
         ""},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[IMD]\nName=\xE3\x83\x94\n", {}, ""},
        {"UTF-8 read as UTF-8", "[IMD]\nName=\xE3\x83\x94\n", {"--codepage", "65001"}, ""},
        {"bank select values MIDI cannot send",
         "[IMD]\nName=B\n1=S\n[S]\nName=M\n1=N,200,130,0,P\n2=D,-2,0,1,K\n3=N,-1,-,2,Q\n"
         "4=N,127,0,3,R\n5=N,256,383,4,S\n[K]\n36=Kick\n",
         {},
         "mapweld: warning: extra.imd: [S] 1=N,200,130,0,P: bank select MSB 200 and LSB 130 "
         "cannot be sent by MIDI (0 to 127; - for none)\n"
         "mapweld: warning: extra.imd: [S] 2=D,-2,0,1,K: bank select MSB 254 cannot be sent by "
         "MIDI (0 to 127; - for none)\n"},
        {"control characters in the module name and the folder",
         "[IMD]\nName=X\n",
         {"--name", "A\001B", "--folder", "Tab\there"},
         "mapweld: warning: module name \"A\\x01B\" holds a control character, which Velmar's XML "
         "cannot carry\n"
         "mapweld: warning: folder \"Tab\\x09here\" holds a control character, which Velmar's XML "
         "cannot carry\n"},
        {"a control character in a bank name",
         "[IMD]\nName=X\n1=S\n[S]\nName=M\n1=N,0,0,0,Pi\037ano\n2=N,0,0,1,Pi\037ano\n",
         {},
         "mapweld: warning: bank name \"Pi\\x1Fano\" holds a control character, which Velmar's "
         "XML cannot carry\n"},
        // A lead byte at the end of a name (0x83 alone, shown as U+FFFD) swallows the quote after
        // it; a whole double-byte character whose second byte is 0x5C does not.
        {"half a double-byte character at the end of a map name",
         "[IMD]\nName=X\n1=S\n2=T\n[S]\nName=Map\x83\n1=N,0,0,0,P\n[T]\nName=\x83\x5C\n"
         "1=N,0,0,0,\x83\x83\x5C\n",
         {},
         "mapweld: warning: map name \"Map\xEF\xBF\xBD\" ends in half a double-byte character, "
         "which takes the quote after it: Velmar cannot read the module\n"},
    };
    WriteBytes(File("base.imd"), "[IMD]\nName=Base\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(File("extra.imd"), row.content);
        std::vector<std::string> args = row.options;
        for (const char* arg : {"--force", "-o", "out.xml", "base.imd", "extra.imd"})
            args.push_back(arg);
        fs::remove(fs::u8path(File("out.xml")));
        const Spawned run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, row.warnings);
        EXPECT_TRUE(Exists("out.xml"));
    }
}

// The bundled examples are clean: --explain lists only what their README says is left out, and
// nothing is warned about.
TEST_F(Cli, ExamplesConvertWithoutWarnings) {
    Spawned run = Run({"--explain", "-o", "-", "instruments.imd", "drums.imd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "2 files read: 2 instrument maps (62 banks), 1 drum set map (3 banks), 3 drum sets "
              "with 106 named keys; 0 entries passed over\n"
              "wrote standard output: module \"" +
                  std::string(kJaModuleUtf8) +
                  "\", 2 instrument maps (62 banks), 1 drum set map (3 banks)\n");
    run = Run({"--explain", "-o", "-", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "sample-synth.imd: [PresetSection] 4=N,0,0,200,Never Read: program outside 0 to "
              "127\n"
              "sample-synth.imd: [StandardKeys] 200=Out Of Range: drum key not a note 0 to 127\n"
              "1 file read: 1 instrument map (3 banks), 1 drum set map (2 banks), 2 drum sets with "
              "4 named keys; 2 entries passed over\n"
              "wrote standard output: module \"Sample Synth\", 1 instrument map (3 banks), 1 drum "
              "set map (2 banks)\n");
}

#ifndef _WIN32
// Installed, the program lies in <prefix>/bin and its template in <prefix>/share/mapweld; a
// template beside the program still comes first.
TEST_F(Cli, InstalledProgramFindsItsTemplate) {
    const fs::path prefix = m_dir.path() / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "mapweld");
    fs::copy_file(fs::u8path(testutil::CommandLineProgram()),
                  prefix / "bin" / testutil::kCommandLineName);
    const std::string program = (prefix / "bin" / testutil::kCommandLineName).u8string();
    testutil::SpawnOptions options;
    options.workingFolder = m_dir.path().u8string();
    options.env = {"LC_ALL=C.UTF-8"};

    Spawned run = testutil::Spawn(program, {"-o", "-", "sample-synth.imd"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, (prefix / "bin" / "template.xml").u8string())) << run.err;

    fs::copy_file(fs::u8path(SourceFile("res/template.xml")),
                  prefix / "share" / "mapweld" / "template.xml");
    run = testutil::Spawn(program, {"-o", "-", "sample-synth.imd"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));

    WriteBytes((prefix / "bin" / "template.xml").u8string(), "");
    run = testutil::Spawn(program, {"-o", "-", "sample-synth.imd"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, (prefix / "bin" / "template.xml").u8string() + ": the template is empty"))
        << run.err;
}
#endif

// ---- .ins files ----

// The folder with the .ins example beside the others.
class CliIns : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        WriteBytes(File("sample-gm.ins"), ReadBytes(SourceFile("examples/sample-gm.ins")));
    }
};

// The .ins example converts to its module byte for byte, every definition in it, with a note
// that names them and says how to choose.
TEST_F(CliIns, InsExampleConvertsEveryDefinition) {
    const Spawned run = Run({"sample-gm.ins"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "mapweld: note: sample-gm.ins: converted all 2 instrument definitions it holds: "
              "\"Sample GM\", \"Sample GM Drums\"; --instrument NAME converts only the one named "
              "(given again for more), --list lists them\n");
    EXPECT_EQ(ReadBytes(File("Sample GM.xml")),
              ReadBytes(SourceFile("tests/fixtures/sample-gm.xml")));
    ExpectWellFormed("Sample GM.xml");
}

// --list names each file's format and definitions and writes nothing, whatever else is asked.
TEST_F(CliIns, ListPrintsTheDefinitionsAndWritesNothing) {
    const auto before = Listing();
    const Spawned run =
        Run({"--list", "--instrument", "None", "-o", "x.xml", "sample-gm.ins", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "sample-gm.ins: .ins, 2 instrument definitions\n"
              "  \"Sample GM\": 46 patches, 0 kits\n"
              "  \"Sample GM Drums\": 0 patches, 3 kits\n"
              "sample-synth.imd: imd (no definitions to choose: its maps are converted whole)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Listing(), before);
}

// --instrument converts only the definitions named, exactly; an imd file merges with them.
TEST_F(CliIns, InstrumentChoosesTheDefinitions) {
    Spawned run = Run({"--instrument", "Sample GM Drums", "-o", "drums.xml", "sample-gm.ins"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string value;
    if (testutil::XPathString(File("drums.xml"), "/ModuleData/@Name", value)) {
        EXPECT_EQ(value, "Sample GM Drums");
        ASSERT_TRUE(testutil::XPathString(File("drums.xml"), "count(//InstrumentList/Map)", value));
        EXPECT_EQ(value, "0");
        ASSERT_TRUE(testutil::XPathString(
            File("drums.xml"), "//DrumSetList/Map/PC[@PC='17']/Bank/Tone[@Key='36']/@Name", value));
        EXPECT_EQ(value, "Power Kick");
    }
    run = Run({"--instrument=Sample GM", "-o", "merged.xml", "sample-gm.ins", "drums.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "wrote merged.xml: module \"Sample GM\", 1 instrument map (46 banks), 1 drum set map "
              "(3 banks)\n");
    ExpectWellFormed("merged.xml");
}

// Every reason an .ins line is passed over or noted, in reading order, each once.
TEST_F(CliIns, ExplainWordsEveryInsReason) {
    WriteBytes(File("every-reason.ins"),
               ReadBytes(SourceFile("tests/fixtures/explain/every-reason.ins")));
    const Spawned run = Run({"--explain", "-o", "every.xml", "every-reason.ins"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string at = "every-reason.ins: ";
    EXPECT_EQ(run.out,
              at +
                  "[Every Reason] BankSelMethod=4: BankSelMethod neither 0, 1, 2 nor 3: read as 0 "
                  "(MSB and LSB)\n" +
                  at + "[Tones] 1=: patch with no name\n" + at +
                  "[Tones] 128=Too High: program outside 0 to 127\n" + at +
                  "[Tones] volume=7: neither NUMBER=NAME nor BasedOn=LIST\n" + at +
                  "[Loop B] BasedOn=Loop A: BasedOn leads back to [Loop A]: the chain stops "
                  "there\n" +
                  at +
                  "[Every Reason] Patch[0]=Tones: replaced by a later Patch[] line for the same "
                  "bank\n" +
                  at + "[Every Reason] Patch[1]=Missing: list [Missing] is missing\n" + at +
                  "[Every Reason] Patch[16384]=Tones: bank neither * nor a number 0 to 16383 (MSB "
                  "x 128 + LSB)\n" +
                  at + "[Keys] BasedOn=Absent Keys: list [Absent Keys] is missing\n" + at +
                  "[Every Reason] Drum[2,0]=2: Drum flag neither 0 nor 1\n" + at +
                  "[Every Reason] Colour=Blue: not a line of an instrument definition that a "
                  "module holds\n" +
                  at + "[Every Reason] Drum[9,*]=1: no Patch[] line gives this bank a list\n" +
                  "1 file read: 1 instrument map (2 banks), 1 drum set map (1 bank), 1 drum set "
                  "with 1 named key; 10 entries passed over\n"
                  "wrote every.xml: module \"Every Reason\", 1 instrument map (2 banks), 1 drum "
                  "set map (1 bank)\n");
    ExpectWellFormed("every.xml");
}

// Files of definitions that give nothing, and names that no definition has: status 1, the reason,
// nothing written.
TEST_F(CliIns, InsFilesThatGiveNothingFail) {
    WriteBytes(File("bare.ins"), ".Instrument Definitions\r\n[Bare]\r\nPatch[*]=0..127\r\n");
    WriteBytes(File("empty.ins"), ".Instrument Definitions\r\n");
    ExpectFailures({
        {"only bare numbers",
         {"bare.ins"},
         1,
         {std::string("mapweld: ") + msg::kLoadFailed + "\n",
          "mapweld: bare.ins: its instrument definitions give no bank",
          "mapweld: no file gives a bank, nor a module name"}},
        {"no definition", {"empty.ins"}, 1, {"mapweld: empty.ins: holds no instrument definition"}},
        {"a name no definition has",
         {"--instrument", "Sample gm", "sample-gm.ins", "sample-synth.imd"},
         1,
         {msg::kLoadFailed,
          "mapweld: warning: sample-gm.ins: --instrument names none of the 2 instrument "
          "definitions it holds (--list lists them)\n",
          "mapweld: --instrument \"Sample gm\": no file holds an instrument definition or "
          "device of that name (--list lists them)\n"}},
        {"an empty name", {"--instrument=", "sample-gm.ins"}, 2, {"--instrument needs the name"}},
    });
    // Within a merge that gives a module, the file that gives nothing is a warning.
    const Spawned run = Run({"-o", "out.xml", "bare.ins", "sample-synth.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "mapweld: warning: bare.ins: its instrument definitions give no "
                         "bank"))
        << run.err;
    EXPECT_EQ(ReadBytes(File("out.xml")), ReadBytes(SourceFile("tests/fixtures/sample-synth.xml")));
}

}  // namespace

// MIDNAM files: a device's file converts with its expansion's, and on its own; what gives nothing
// fails alone (with where its XML broke, or why) and is a warning beside a file that gives a
// module; --list lists the devices, --instrument chooses them.
TEST_F(Cli, MidnamFiles) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n";
    WriteBytes(File("dev.midnam"),
               head +
                   "<MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>M1</Model>"
                   "<ChannelNameSet Name=\"S\"><PatchBank><MIDICommands><ControlChange "
                   "Control=\"0\" Value=\"1\"/><ControlChange Control=\"32\" Value=\"2\"/>"
                   "</MIDICommands><UsesPatchNameList Name=\"Card\"/></PatchBank><PatchBank>"
                   "<PatchNameList Name=\"Own\"><Patch Name=\"Piano\" ProgramChange=\"0\"/>"
                   "</PatchNameList></PatchBank></ChannelNameSet></MasterDeviceNames>\n"
                   "</MIDINameDocument>\n");
    WriteBytes(File("card.midnam"),
               head +
                   "<ExtendingDeviceNames><Model>Card</Model><PatchNameList Name=\"Card\">"
                   "<Patch Name=\"Strings\" ProgramChange=\"48\"/></PatchNameList>"
                   "</ExtendingDeviceNames>\n</MIDINameDocument>\n");
    WriteBytes(File("bad.midnam"), head + "<MasterDeviceNames>\n  </Model>\n");
    WriteBytes(File("unnamed.midnam"),
               head +
                   "<MasterDeviceNames><Model>M0</Model><ChannelNameSet><PatchBank><PatchNameList>"
                   "<Patch Name=\"\" ProgramChange=\"0\"/></PatchNameList></PatchBank>"
                   "</ChannelNameSet></MasterDeviceNames>\n</MIDINameDocument>\n");
    WriteBytes(File("euc.midnam"),
               "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<MIDINameDocument/>\n");
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> outParts;  // each found in standard output, in this order
        std::vector<std::string> errorParts;
    } rows[] = {
        {"a device's file with its expansion's",
         {"-o", "-", "dev.midnam", "card.midnam"},
         0,
         {"<ModuleData Name=\"Acme M1\"", "<Map Name=\"M1\">", "<PC Name=\"Piano\" PC=\"1\">",
          "<Bank Name=\"Piano\" />", "<PC Name=\"Strings\" PC=\"49\">",
          "<Bank Name=\"Strings\" LSB=\"2\" MSB=\"1\" />"},
         {}},
        {"the device's file alone: the bank of the missing list is passed over",
         {"--explain", "-o", "-", "dev.midnam"},
         0,
         {"<Bank Name=\"Piano\" />"},
         {"dev.midnam: [ChannelNameSet \"S\"] line 3, column 95: PatchBank "
          "UsesPatchNameList=Card: list [Card] is missing"}},
        {"an expansion's file alone",
         {"-o", "out.xml", "card.midnam"},
         1,
         {},
         {std::string(msg::kLoadFailed),
          "card.midnam: holds only an expansion's lists (ExtendingDeviceNames), and no bank uses "
          "them: give the device's own file too"}},
        {"a device whose only patch has no name",
         {"-o", "out.xml", "unnamed.midnam"},
         1,
         {},
         {"unnamed.midnam: its devices give no bank (their patch name lists are missing, empty or "
          "of unnamed patches; --explain says which were passed over)"}},
        {"malformed XML",
         {"-o", "out.xml", "bad.midnam"},
         1,
         {},
         {"bad.midnam: mismatched tag at line 4, column 5; the file gives nothing"}},
        {"an encoding that cannot be read",
         {"-o", "out.xml", "euc.midnam"},
         1,
         {},
         {"euc.midnam: the encoding \"EUC-JP\" that the XML declaration names cannot be read"}},
        {"malformed XML beside a file that gives a module",
         {"-o", "-", "bad.midnam", "sample-synth.imd"},
         0,
         {"<ModuleData Name=\"Sample Synth\""},
         {"warning: bad.midnam: mismatched tag at line 4, column 5; the file gives nothing"}},
        {"--list",
         {"--list", "dev.midnam", "card.midnam"},
         0,
         {"dev.midnam: MIDNAM, 1 device\n  \"Acme M1\": 2 patches, 0 kits\n",
          "card.midnam: MIDNAM, 0 devices\n"},
         {}},
        {"--instrument names a device",
         {"--instrument", "Acme M1", "-o", "-", "dev.midnam", "card.midnam"},
         0,
         {"<ModuleData Name=\"Acme M1\""},
         {}},
        {"--instrument names no device",
         {"--instrument", "Acme M2", "-o", "out.xml", "dev.midnam"},
         1,
         {},
         {"--instrument \"Acme M2\": no file holds an instrument definition or device of that "
          "name"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Spawned run = Run(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        for (const auto& [parts, text] :
             {std::pair{&row.outParts, &run.out}, std::pair{&row.errorParts, &run.err}}) {
            size_t from = 0;
            for (const std::string& part : *parts) {
                const size_t at = text->find(part, from);
                EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin: " << *text;
                if (at != std::string::npos) from = at + part.size();
            }
        }
        EXPECT_FALSE(Exists("out.xml"));
    }
}

// The MIDNAM example converts to its module byte for byte, its one patch without a name said.
TEST_F(Cli, MidnamExampleGivesItsModule) {
    WriteBytes(File("sample-device.midnam"),
               ReadBytes(SourceFile("examples/sample-device.midnam")));
    const Spawned run = Run({"--explain", "-o", "out.xml", "sample-device.midnam"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(File("out.xml")),
              ReadBytes(SourceFile("tests/fixtures/sample-device.xml")));
    ExpectWellFormed("out.xml");
    // --explain goes to standard output when the module goes to a file.
    EXPECT_TRUE(Contains(run.out,
                         "sample-device.midnam: [PatchNameList \"User Tones\"] line 34, "
                         "column 11: Patch Name=: patch with no name\n"))
        << run.out;
}
