// Hostile input and failing disks, end to end: each row runs the real program with a time limit
// and checks its exit status, its messages, its peak memory and what is on disk afterwards. A
// previous module file sits in the working folder of every row and must come out of every failure
// byte for byte the same, with no other file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "multiplying_inputs.h"
#include "platform/files.h"
#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define MAPWELD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAPWELD_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using testutil::ReadBytes;
using testutil::SourceFile;
using testutil::TempDir;
using testutil::WriteBytes;

const std::string kPrevious = "the previous module file\r\n";
// A run past this is stuck: the largest input of the table takes a few seconds.
constexpr int kTimeLimitSeconds = static_cast<int>(testutil::kStuckAfterSeconds);

// ---- running the program --------------------------------------------------------------------

using testutil::Output;
using testutil::Spawned;

const std::string kLogLine = "an earlier line of the log\n";

struct Limits {
    long fileSizeLimit = -1;  // bytes a written file may reach (a full disk); -1: none
    long memoryLimit = -1;    // bytes of address space the program may take; -1: none
    // Where standard output goes; a log it is appended to already holds kLogLine.
    Output stdoutTo = Output::Captured;
    std::string stdinFrom = {};  // the file standard input comes from; empty: the test's own
};

std::string Program() { return testutil::CommandLineProgram(); }

// A run in `folder` with a UTF-8 terminal and the time limit, as `uid` when it is not -1.
testutil::SpawnOptions In(const fs::path& folder, int uid = -1) {
    testutil::SpawnOptions options;
    options.workingFolder = folder.string();
    options.env = {"LC_ALL=C.UTF-8"};
    options.timeLimit = kTimeLimitSeconds;
    options.uid = uid;
    return options;
}

// Runs the program in `folder` within the limits; a log that standard output is appended to is
// read back as the standard output.
Spawned RunProgram(const fs::path& folder, const std::vector<std::string>& args,
                   const Limits& limits = {}) {
    testutil::SpawnOptions options = In(folder);
    options.memoryLimit = limits.memoryLimit;
    options.fileSizeLimit = limits.fileSizeLimit;
    options.output = limits.stdoutTo;
    options.inputFile = limits.stdinFrom;
    if (limits.stdoutTo == Output::Appended) {
        options.outputFile =
            (folder.parent_path() / (folder.filename().string() + ".log")).string();
        WriteBytes(options.outputFile, kLogLine);
    }
    Spawned ran = testutil::Spawn(Program(), args, options);
    if (limits.stdoutTo == Output::Appended) {
        ran.out = ReadBytes(options.outputFile);
        fs::remove(options.outputFile);
    }
    return ran;
}

// ---- the input files, made once for all rows --------------------------------------------------

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// 1,000,000 sections, each named by a key of [IMD] and none holding a map name.
std::string MillionSections() {
    std::string text = "[IMD]\r\nName=Many\r\n";
    for (int i = 0; i < 1000000; ++i) text += std::to_string(i) + "=S" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 1000000; ++i) text += "[S" + std::to_string(i) + "]\r\n";
    return text;
}

// `start`, then line ends up to the size limit of a read: CR LF pairs after an empty start, lone
// LFs (as many lines as bytes) after a section header.
std::string BlankLines(const std::string& start) {
    std::string text = start;
    text.resize(mapweld::kMaxReadBytes, '\n');
    if (start.empty()) {
        for (size_t i = 0; i < text.size(); i += 2) text[i] = '\r';
    }
    return text;
}

std::string RandomBytes(size_t size) {
    std::mt19937 random(5);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The files as large as a read takes (64 MiB), many of them.
constexpr int kLargeInputs = 20;
std::string LargeInput(int i) { return "large-" + std::to_string(i) + ".imd"; }
std::vector<std::string> LargeInputs() {
    std::vector<std::string> args;
    for (int i = 1; i <= kLargeInputs; ++i) args.push_back("in/" + LargeInput(i));
    return args;
}

// Inputs that multiply.
using testutil::ListedMap;
using testutil::SharedKit;
using testutil::ThousandfoldTemplate;

const char kNulFile[] =
    "[IMD]\r\nName=Nul\0Hidden\r\n1=Map\r\n[Map]\r\nName=M\0x\r\n1=N,0,0,0,Pi\0ano\r\n";

const char kNoPlaceholders[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<ModuleData Name=\"Fixed\" />\r\n";

std::string Failed(const char* message) { return std::string("mapweld: ") + message + "\n"; }

const std::string kTooLarge = mapweld::TooLargeReason(mapweld::kMaxReadBytes);

// The module the sample file makes, for rows that see it on standard output.
const std::string kSampleStart = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

void Link(const fs::path& folder, const char* name, const char* target) {
    fs::create_symlink(target, folder / name);
}

void NamedPipe(const fs::path& folder, const char* name) {
    ASSERT_EQ(mkfifo((folder / name).c_str(), 0644), 0) << std::strerror(errno);
}

// Standard input from `file`, an absolute path (the run has a working folder of its own).
Limits InputFrom(const std::string& file) {
    Limits limits;
    limits.stdinFrom = file;
    return limits;
}

struct Row {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> errorParts;  // each found in standard error, in this order
    // The file the row writes, relative to the working folder; empty: nothing is written.
    std::string writes = {};
    std::vector<std::string> contains = {};  // byte strings the written file holds
    bool wellFormed = true;                  // the written file must be well-formed XML
    Limits limits = {};
    // Made in the working folder before the run (links, files in the way).
    std::function<void(const fs::path&)> prepare = {};
    // What standard output begins with when the program succeeds.
    std::string out = "wrote ";
    uintmax_t unsizedInput = 0;  // bytes read from inputs that have no size (/dev/zero)
    // When set, the peak memory may pass 2 x (input + output) by at most this many MB.
    double memoryAboveMb = 0;
    // When set, the peak memory stays under this many MB, whatever the inputs add up to.
    double peakMb = 0;
};

// The program ends by itself within the time limit, without a sanitizer report, with the
// row's status and messages.
void CheckRun(const Row& row, const Spawned& ran) {
    ASSERT_TRUE(ran.started) << ran.error;
    ASSERT_FALSE(ran.timedOut) << "killed after " << kTimeLimitSeconds << " s";
    ASSERT_EQ(ran.signal, 0) << "ended by signal " << ran.signal << "\n" << ran.err.substr(0, 4000);
    EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << ran.err.substr(0, 4000);
    EXPECT_EQ(ran.err.find("runtime error"), std::string::npos) << ran.err.substr(0, 4000);
    EXPECT_EQ(ran.status, row.status) << ran.err.substr(0, 2000);
    // Standard output reports a written file and holds nothing else.
    if (row.status == 0) {
        EXPECT_EQ(ran.out.rfind(row.out, 0), 0u) << ran.out.substr(0, 2000);
    } else if (row.limits.stdoutTo == Output::Appended) {
        EXPECT_EQ(ran.out, kLogLine);
    } else {
        EXPECT_EQ(ran.out, "");
    }
    // Names and paths reach the terminal with their control characters escaped, also in the
    // report of a written file on standard output.
    EXPECT_EQ(ran.err.find('\x1B'), std::string::npos) << ran.err.substr(0, 2000);
    if (row.out.rfind("wrote ", 0) == 0) {
        EXPECT_EQ(ran.out.find('\x1B'), std::string::npos) << ran.out;
    }
    size_t from = 0;
    for (const std::string& part : row.errorParts) {
        const size_t at = ran.err.find(part, from);
        EXPECT_NE(at, std::string::npos)
            << "missing: " << part << "\nin: " << ran.err.substr(0, 2000);
        if (at != std::string::npos) from = at + part.size();
    }
}

// Peak memory stays within a fixed multiple of what the program reads and writes.
void CheckMemory(const Spawned& ran, uintmax_t inputBytes, uintmax_t outputBytes) {
#ifdef MAPWELD_SANITIZED
    (void)ran, (void)inputBytes, (void)outputBytes;  // the sanitizers' own memory dwarfs ours
#else
    const double limitKb = 10.0 * static_cast<double>(inputBytes + outputBytes) / 1024 + 32 * 1024;
    EXPECT_LE(static_cast<double>(ran.peakKb), limitKb)
        << "peak " << ran.peakKb << " KB for " << inputBytes << " bytes in and " << outputBytes
        << " bytes out";
#endif
}

// The input files, shared by all rows: some are large, so they are made once.
class BadInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_inputs = new TempDir;
        auto put = [](const std::string& name, const std::string& bytes) {
            WriteBytes(s_inputs->File(name), bytes);
        };
        put("sample.imd", ReadBytes(SourceFile("examples/sample-synth.imd")));
        put("ja-instruments.imd", ReadBytes(SourceFile("examples/ja/instruments.imd")));
        put("ja-drums.imd", ReadBytes(SourceFile("examples/ja/drums.imd")));
        put("empty.imd", "");
        put("random.imd", RandomBytes(1 << 20));
        put("one-line.imd", std::string(50000000, 'A'));
        put("sections.imd", MillionSections());
        // The largest file a read takes, all line ends: nothing to keep but the module name.
        put("blank-lines.imd", BlankLines(""));
        put("named-blank-lines.imd", BlankLines("[IMD]\r\nName=Blank\r\n"));
        put("nul.imd", std::string(kNulFile, sizeof kNulFile - 1));
        put("utf16-no-mark.imd", Utf16Le("[IMD]\r\nName=Synth\r\n").substr(2));
        // Lone lead bytes (one right before the line end), and bytes that no character uses.
        put("bad-sjis.imd",
            "[IMD]\r\nName=Bad\x83\r\n1=Map\r\n[Map]\r\nName=\xFF\x80\xA0\r\n1=N,0,0,0,\x83\r\n"
            "2=D,0,0,0,Kit\r\n[Kit]\r\nName=\xFD\x81\r\n36=\x9F\r\n");
        // Cut in the middle of a surrogate pair and of a code unit.
        put("truncated-utf16.imd",
            Utf16Le("[IMD]\r\nName=Synth\r\n1=Map\r\n[Map]\r\nName=M\r\n1=N,0,0,0,Piano") +
                "\x3C\xD8\xF9");
        put("self.imd", "[IMD]\r\nName=Self\r\n1=IMD\r\n2=N,0,0,0,Piano\r\n");
        put("drum-keys-imd.imd",
            "[IMD]\r\nName=Kit\r\n1=Map\r\n[Map]\r\nName=M\r\n1=D,-,-,0,IMD\r\n");
        put("empty.xml", "");
        put("plain.xml", kNoPlaceholders);
        put("thousand.xml", ThousandfoldTemplate());
        put("listed-10000.imd", ListedMap(10000));
        put("listed-1000.imd", ListedMap(1000));
        put("shared-kit.imd", SharedKit(200000));
        // .ins files: line ends up to the size limit after the part line, random bytes after it,
        // and one list named by 131,072 Patch[] lines whose banks would pass the size limit.
        put("ins-blank-lines.ins", BlankLines(".Instrument Definitions\r\n"));
        put("ins-random.ins", ".Instrument Definitions\r\n" + RandomBytes(1 << 20));
        put("ins-list-named-often.ins", testutil::ListNamedOften(8, 16384));
        // Lone lead bytes (one right before the line end; one before the ']' that it takes as its
        // trail byte, so that "[Q\x81]" opens no list and the 0= after it overrides P's), and
        // bytes that no character uses.
        put("ins-bad-sjis.ins",
            ".Patch Names\r\n[P]\r\n0=\x83\r\n1=\xFF\x80\r\n[Q\x81]\r\n0=Never\r\n"
            ".Instrument Definitions\r\n[\xFF\x80\xA0]\r\nPatch[0]=P\r\n");
        put("ins-utf16.ins", Utf16Le(".Patch Names\r\n[P]\r\n0=Piano\r\n.Instrument "
                                     "Definitions\r\n[U]\r\nPatch[0]=P\r\n"));
        put("wide.midnam", testutil::MidnamListNamedByBanks(100000));
        // MIDNAM documents that give nothing: malformed, in an encoding the parser cannot read,
        // garbage after the root; and one as large as a read takes, nearly all of it an author's
        // text, around one small device.
        put("malformed.midnam", "<MIDINameDocument>\n<MasterDeviceNames>\n</Model>\n");
        put("euc.midnam", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<MIDINameDocument/>\n");
        put("garbage.midnam", "<MIDINameDocument>\n" + RandomBytes(1 << 20));
        std::string author = "<MIDINameDocument><Author>";
        author.resize(mapweld::kMaxReadBytes - 400, 'x');
        put("large.midnam",
            author +
                "</Author><MasterDeviceNames><Manufacturer>Big</Manufacturer><Model>Text</Model>"
                "<ChannelNameSet><PatchBank><PatchNameList><Patch Name=\"Only\" "
                "ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>"
                "</MasterDeviceNames></MIDINameDocument>\n");
        // 100 GiB that take no room on disk.
        put("sparse.imd", "");
        fs::resize_file(s_inputs->File("sparse.imd"), uintmax_t(100) << 30);
        // Terminal escapes in the module name: clear the screen, set the window title.
        put("escapes.imd",
            "[IMD]\r\nName=A\x1B[2J\x1B]0;title\x07Z\r\n1=Map\r\n[Map]\r\nName=M\r\n"
            "1=N,0,0,0,P\r\n");
        // Files as large as a read takes: a module name, then one long line. The byte that is no
        // UTF-8 comes early, so the file is read as it is after a short look. One file on disk
        // under many names.
        std::string large = "[IMD]\r\nName=Large\r\n;\xFF\r\n";
        large.resize(mapweld::kMaxReadBytes, ' ');
        put(LargeInput(1), large);
        for (int i = 2; i <= kLargeInputs; ++i)
            fs::create_hard_link(s_inputs->File(LargeInput(1)), s_inputs->File(LargeInput(i)));
        // A pipe that nobody writes: a program that opens it waits for ever.
        ASSERT_EQ(mkfifo(s_inputs->File("pipe.imd").c_str(), 0644), 0) << std::strerror(errno);
    }
    static void TearDownTestSuite() {
        delete s_inputs;
        s_inputs = nullptr;
    }

    void RunTable(const std::vector<Row>& rows);

    static TempDir* s_inputs;
};

TempDir* BadInput::s_inputs = nullptr;

// A working folder: the previous module file out.xml, a small imd file s.imd, an empty folder sub
// and the link in to the shared inputs.
class Workspace {
  public:
    explicit Workspace(const fs::path& inputs) {
        WriteBytes(m_dir.File("out.xml"), kPrevious);
        WriteBytes(m_dir.File("s.imd"), ReadBytes(SourceFile("examples/sample-synth.imd")));
        fs::create_directory(m_dir.path() / "sub");
        fs::create_directory_symlink(inputs, m_dir.path() / "in");
    }
    const fs::path& path() const { return m_dir.path(); }

    // Every entry below the folder with the bytes, owner and mode of its files, and the targets
    // of its links (not followed: a loop of links is an entry like any other).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        AddEntries(m_dir.path(), entries);
        return entries;
    }

    // The bytes of the files the arguments name, the template beside the program aside.
    uintmax_t InputBytes(const std::vector<std::string>& args) const {
        uintmax_t total = 0;
        for (const std::string& arg : args) {
            std::error_code ec;
            const fs::path path = m_dir.path() / arg;
            if (fs::is_regular_file(path, ec)) total += fs::file_size(path, ec);
        }
        return total;
    }

  private:
    void AddEntries(const fs::path& folder, std::map<std::string, std::string>& entries) const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().lexically_relative(m_dir.path()).string();
            struct stat info;
            if (lstat(entry.path().c_str(), &info) != 0) {
                entries[name] = "(gone)";
            } else if (S_ISLNK(info.st_mode)) {
                entries[name] = "(link to " + fs::read_symlink(entry.path()).string() + ")";
            } else if (S_ISDIR(info.st_mode)) {
                entries[name] = "(folder)";
                AddEntries(entry.path(), entries);
            } else if (S_ISFIFO(info.st_mode)) {
                entries[name] = "(named pipe)";  // reading it would wait for a writer
            } else {
                entries[name] = ReadBytes(entry.path().string());
                entries[name + " (owner, mode)"] = std::to_string(info.st_uid) + ":" +
                                                   std::to_string(info.st_gid) + " " +
                                                   std::to_string(info.st_mode & 07777);
            }
        }
    }

    TempDir m_dir;
};

void BadInput::RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Workspace work(s_inputs->path());
        if (row.prepare) row.prepare(work.path());
        auto expected = work.Snapshot();
        const Spawned ran = RunProgram(work.path(), row.args, row.limits);
        CheckRun(row, ran);

        // Nothing on disk changes but the file the row writes.
        auto after = work.Snapshot();
        uintmax_t outputBytes = 0;
        if (!row.writes.empty()) {
            const auto written = after.find(row.writes);
            ASSERT_NE(written, after.end()) << row.writes << " was not written";
            const std::string& bytes = written->second;
            outputBytes = bytes.size();
            for (const std::string& part : row.contains) {
                EXPECT_NE(bytes.find(part), std::string::npos)
                    << "missing in " << row.writes << ": " << part;
            }
            if (row.wellFormed) {
                EXPECT_TRUE(testutil::WellFormedXml((work.path() / row.writes).string()));
            }
            expected[row.writes] = bytes;
            // A new file gets the mode a new file gets; a replaced one keeps its own.
            const auto mode = after.find(row.writes + " (owner, mode)");
            if (mode != after.end() && expected.count(mode->first) == 0)
                expected[mode->first] = mode->second;
        }
        for (const auto& [name, bytes] : after) {
            const auto before = expected.find(name);
            if (before == expected.end()) {
                ADD_FAILURE() << "left behind: " << name;
            } else if (before->second != bytes) {
                ADD_FAILURE() << "changed: " << name;
            }
        }
        for (const auto& entry : expected) {
            if (after.count(entry.first) == 0) ADD_FAILURE() << "removed: " << entry.first;
        }
        CheckMemory(ran, work.InputBytes(row.args) + row.unsizedInput, outputBytes);
#ifndef MAPWELD_SANITIZED
        if (row.memoryAboveMb > 0) {
            const double boundKb =
                2.0 * static_cast<double>(work.InputBytes(row.args) + outputBytes) / 1024 +
                row.memoryAboveMb * 1024;
            EXPECT_LE(static_cast<double>(ran.peakKb), boundKb) << "peak " << ran.peakKb << " KB";
        }
        if (row.peakMb > 0) {
            EXPECT_GT(ran.peakKb, 0) << "the system told no peak memory";
            EXPECT_LE(static_cast<double>(ran.peakKb), row.peakMb * 1024)
                << "peak " << ran.peakKb << " KB";
        }
#endif
        std::printf("  %-45s %6.2f s %8ld KB\n", row.what, ran.seconds, ran.peakKb);
    }
}

// ---- the tables ------------------------------------------------------------------------------

TEST_F(BadInput, ImdFiles) {
    const std::string noName = "mapweld: no file gives a module name";
    Row blank{"64 MB of blank lines",
              {"-o", "out.xml", "in/blank-lines.imd"},
              1,
              {Failed(msg::kLoadFailed), noName}};
    blank.memoryAboveMb = 16;
    Row namedBlank{"64 MB of blank lines after a module name",
                   {"-o", "out.xml", "in/named-blank-lines.imd"},
                   0,
                   {},
                   "out.xml",
                   {"<ModuleData Name=\"Blank\""}};
    namedBlank.memoryAboveMb = 16;
    RunTable({
        // Nothing to read, or nothing readable.
        {"missing file",
         {"-o", "out.xml", "missing.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: missing.imd: No such file or directory"}},
        {"a folder",
         {"-o", "out.xml", "sub"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: sub: Is a directory"}},
        // A file that cannot be read among good ones: the module would lack its maps, so nothing
        // is written; every such file is named.
        {"a missing file after a good one",
         {"-o", "out.xml", "s.imd", "missing.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: missing.imd: No such file or directory\n"}},
        {"a folder and a file over the size limit between good ones",
         {"-o", "out.xml", "s.imd", "sub", "in/sample.imd", "in/sparse.imd", "s.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: sub: Is a directory\n",
          "mapweld: in/sparse.imd: " + kTooLarge + "\n"}},
        {"empty file", {"-o", "out.xml", "in/empty.imd"}, 1, {Failed(msg::kLoadFailed), noName}},
        {"1 MB of random bytes",
         {"-o", "out.xml", "in/random.imd"},
         1,
         {Failed(msg::kLoadFailed), noName}},
        {"UTF-16 without a byte-order mark",
         {"-o", "out.xml", "in/utf16-no-mark.imd"},
         1,
         {Failed(msg::kLoadFailed), noName}},
        // Size: time and memory stay proportional.
        {"one line of 50 MB",
         {"-o", "out.xml", "in/one-line.imd"},
         1,
         {Failed(msg::kLoadFailed), noName}},
        // Size limits, found at once from the size, or after reading up to the limit (standard
        // input from a device that never ends).
        {"a sparse file of 100 GiB",
         {"-o", "out.xml", "in/sparse.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: in/sparse.imd: " + kTooLarge}},
        {"/dev/stdin, from /dev/zero",
         {"-o", "out.xml", "/dev/stdin"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: /dev/stdin: " + kTooLarge},
         "",
         {},
         true,
         InputFrom("/dev/zero"),
         {},
         "",
         mapweld::kMaxReadBytes},
        // Only files are read, and our own descriptors: a device or a named pipe could wait for
        // a writer or never end.
        {"/dev/stdin, from a file",
         {"-o", "out.xml", "/dev/stdin"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"Presets\">"},
         true,
         InputFrom(SourceFile("examples/sample-synth.imd"))},
        {"/dev/zero",
         {"-o", "out.xml", "/dev/zero"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: /dev/zero: a device, not a file"}},
        {"a named pipe nobody writes",
         {"-o", "out.xml", "pipe.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: pipe.imd: a named pipe, not a file"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { NamedPipe(folder, "pipe.imd"); }},
        // Tens of millions of line ends: memory follows what the load keeps, not the lines.
        blank,
        namedBlank,
        {"1,000,000 sections",
         {"-o", "out.xml", "in/sections.imd"},
         0,
         {},
         "out.xml",
         {"<ModuleData Name=\"Many\""}},
        // Terminal escapes in the module name are shown escaped, in the warning and in the report
        // of the written file on standard output (CheckRun looks for ESC in both).
        {"a module name holding terminal escapes",
         {"-o", "out.xml", "in/escapes.imd"},
         0,
         {"mapweld: warning: module name \"A\\x1B[2J\\x1B]0;title\\x07Z\" holds a control "
          "character"},
         "out.xml",
         {"<Map Name=\"M\">"},
         false,
         {},
         {},
         "wrote out.xml: module \"A\\x1B[2J\\x1B]0;title\\x07Z\", 1 instrument map"},
        // Bytes that are not text: read as the platform reads them, names kept byte for byte.
        {"NUL bytes end names and values",
         {"-o", "out.xml", "in/nul.imd"},
         0,
         {},
         "out.xml",
         {"Name=\"Nul\" ", "<Map Name=\"M\">", "<Bank Name=\"Pi\" LSB=\"0\" MSB=\"0\" />"}},
        {"invalid Shift-JIS, to the default file name",
         {"in/bad-sjis.imd"},
         0,
         {},
         "Bad\xEF\xBF\xBD.xml",
         {"Name=\"Bad\x83\"", "<Map Name=\"\xFF\x80\xA0\">", "<Bank Name=\"\x83\" LSB",
          "<Bank Name=\"\xFD\x81\" LSB=\"0\" MSB=\"0\">", "<Tone Name=\"\x9F\" Key=\"36\" />"},
         false},
        {"truncated UTF-16",
         {"-o", "out.xml", "in/truncated-utf16.imd"},
         0,
         {},
         "out.xml",
         {"<Bank Name=\"Piano?"}},
        // The same file several times: merged as often, with a warning.
        {"one file given three times, in two spellings",
         {"-o", "out.xml", "s.imd", "./s.imd", "s.imd"},
         0,
         {"mapweld: warning: s.imd: given 3 times"},
         "out.xml",
         {"<Map Name=\"Presets\">"}},
        // Sections that point back at [IMD].
        {"[IMD] read as a map section",
         {"-o", "out.xml", "in/self.imd"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"Self\">", "<Bank Name=\"Piano\" LSB=\"0\" MSB=\"0\" />"}},
        {"[IMD] read as a drum key section",
         {"-o", "out.xml", "in/drum-keys-imd.imd"},
         0,
         {},
         "out.xml",
         {"<Bank Name=\"Kit\">", "<Tone Name=\"Map\" Key=\"1\" />"}},
    });
}

// .ins files: hostile bytes end with their reason, and the rules' lists never multiply memory.
TEST_F(BadInput, InsFiles) {
    Row blank{"64 MB of line ends after an .ins part line",
              {"-o", "out.xml", "in/ins-blank-lines.ins"},
              1,
              {Failed(msg::kLoadFailed), "in/ins-blank-lines.ins: holds no instrument definition",
               "mapweld: no file gives a bank, nor a module name"}};
    blank.memoryAboveMb = 16;
    Row often{"one .ins list named by 131,072 Patch[] lines",
              {"-o", "out.xml", "in/ins-list-named-often.ins"},
              1,
              {Failed(msg::kTooLarge),
               "patch list [Long] of in/ins-list-named-often.ins is named by 131072 Patch[] "
               "lines, and each files its patches again"}};
    often.memoryAboveMb = 16;
    RunTable({
        blank,
        often,
        {"1 MB of random bytes after an .ins part line",
         {"-o", "out.xml", "in/ins-random.ins"},
         1,
         {Failed(msg::kLoadFailed), "in/ins-random.ins: holds no instrument definition"}},
        {"an .ins file that is a folder",
         {"-o", "out.xml", "--list", "sub"},
         1,
         {"mapweld: sub: Is a directory"}},
        {"an .ins file missing, listed",
         {"--list", "missing.ins"},
         1,
         {"mapweld: missing.ins: No such file or directory"}},
        {"invalid Shift-JIS in an .ins file",
         {"-o", "out.xml", "in/ins-bad-sjis.ins"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"\xFF\x80\xA0\">", "<Bank Name=\"Never\" LSB=\"0\" MSB=\"0\" />",
          "<Bank Name=\"\xFF\x80\" LSB=\"0\" MSB=\"0\" />"},
         false},
        {"an .ins file in UTF-16",
         {"-o", "out.xml", "in/ins-utf16.ins"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"U\">", "<Bank Name=\"Piano\" LSB=\"0\" MSB=\"0\" />"}},
        {"an .ins file and an imd file given twice",
         {"-o", "out.xml", "in/ins-utf16.ins", "s.imd", "in/ins-utf16.ins"},
         0,
         {"mapweld: warning: in/ins-utf16.ins: given 2 times"},
         "out.xml",
         {"<ModuleData Name=\"U\"", "<Map Name=\"Presets\">"}},
    });
}

// Input that multiplies is refused while it loads, before memory grows, with its real cause; or,
// when the module stays under the size limit, written with memory that follows the output.
TEST_F(BadInput, InputsThatMultiply) {
    Row listed{"one 10,000-entry map listed 10,000 times",
               {"-o", "out.xml", "in/listed-10000.imd"},
               1,
               {Failed(msg::kTooLarge),
                "in/listed-10000.imd lists section [Map] 10000 times, and each listing files its "
                "entries again"}};
    listed.memoryAboveMb = 16;
    // (The benchmark runs the 3,000-fold one; its 384 MB are too much to check here.)
    Row fits{"one 1,000-entry map listed 1,000 times",
             {"-o", "out.xml", "in/listed-1000.imd"},
             0,
             {},
             "out.xml",
             {"<Bank Name=\"B999\" LSB=\"0\" MSB=\"0\" />"}};
    fits.memoryAboveMb = 16;
    Row kit{"200,000 D entries naming one 128-key kit",
            {"-o", "out.xml", "in/shared-kit.imd"},
            1,
            {Failed(msg::kTooLarge), "drum key section [Kit] is named by ",
             " D entries, and each writes its key names again"}};
    kit.memoryAboveMb = 16;
    RunTable({listed, fits, kit});
}

// MIDNAM documents that give nothing fail with where the XML broke or why; a list named by
// 100,000 banks stops at the size limit before memory grows; a document as large as a read takes
// converts with memory that follows the input.
TEST_F(BadInput, MidnamFiles) {
    Row wide{
        "a MIDNAM list of 128 patches named by 100,000 banks",
        {"-o", "out.xml", "in/wide.midnam"},
        1,
        {Failed(msg::kTooLarge), "ChannelNameSet \"Wide\" of Bench Wide names 12800000 banks"}};
    wide.memoryAboveMb = 16;
    Row large{"a 64 MB MIDNAM document",
              {"-o", "out.xml", "in/large.midnam"},
              0,
              {},
              "out.xml",
              {"<ModuleData Name=\"Big Text\"", "<Bank Name=\"Only\" />"}};
    large.memoryAboveMb = 16;
    RunTable({
        {"malformed XML",
         {"-o", "out.xml", "in/malformed.midnam"},
         1,
         {Failed(msg::kLoadFailed),
          "mapweld: in/malformed.midnam: mismatched tag at line 3, column 3; the file gives "
          "nothing\n"}},
        {"an encoding the parser cannot read",
         {"-o", "out.xml", "in/euc.midnam"},
         1,
         {Failed(msg::kLoadFailed),
          "mapweld: in/euc.midnam: the encoding \"EUC-JP\" that the "
          "XML declaration names cannot be read"}},
        {"1 MB of random bytes after a MIDNAM root",
         {"-o", "out.xml", "in/garbage.midnam"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: in/garbage.midnam: ", " at line ",
          "; the file gives nothing\n"}},
        wide,
        large,
    });
}

// Many inputs as large as a read takes: they are read one at a time, each let go before the next,
// so memory follows the largest of them, not their number; and once the module passes the size
// limit, no input after it is even opened.
TEST_F(BadInput, ManyLargeInputs) {
    std::vector<std::string> args = {"-o", "out.xml", "s.imd"};
    for (const std::string& large : LargeInputs()) args.push_back(large);
    Row many{"20 inputs of 64 MiB", args, 0, {}, "out.xml", {"<Map Name=\"Presets\">"}};
    // One input's text and its parsed form at a time, and room for the program; the 20 inputs
    // held together would take more than 1.3 GB.
    many.peakMb = 2.0 * static_cast<double>(mapweld::kMaxReadBytes >> 20) + 32;
#ifndef MAPWELD_SANITIZED
    // Held together, they run out of this address space at once instead of taking the machine's
    // memory.
    many.limits.memoryLimit = 1l << 30;
#endif
    args = {"-o", "out.xml", "in/listed-10000.imd", "in/pipe.imd"};
    for (const std::string& large : LargeInputs()) args.push_back(large);
    Row stopped{"past the limit, then a pipe nobody writes and 20 inputs of 64 MiB",
                args,
                1,
                {Failed(msg::kTooLarge), "lists section [Map] 10000 times"}};
    // The multiplying input alone; any of the large ones read would pass it.
    stopped.peakMb = 48;
    RunTable({many, stopped});
}

TEST_F(BadInput, Templates) {
    RunTable({
        {"missing",
         {"--template", "none.xml", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: none.xml: No such file or directory"}},
        {"empty",
         {"--template", "in/empty.xml", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: in/empty.xml: "}},
        {"a folder",
         {"--template", "sub", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: sub: Is a directory"}},
        {"a sparse file of 100 GiB",
         {"--template", "in/sparse.imd", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: in/sparse.imd: " + kTooLarge}},
        {"/dev/stdin, from /dev/zero",
         {"--template", "/dev/stdin", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: /dev/stdin: " + kTooLarge},
         "",
         {},
         true,
         InputFrom("/dev/zero"),
         {},
         "",
         mapweld::kMaxReadBytes},
        {"/dev/zero",
         {"--template", "/dev/zero", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: /dev/zero: a device, not a file"}},
        {"a named pipe nobody writes",
         {"--template", "pipe.xml", "-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kTemplateUnreadable), "mapweld: pipe.xml: a named pipe, not a file"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { NamedPipe(folder, "pipe.xml"); }},
        {"no placeholders",
         {"--template", "in/plain.xml", "-o", "out.xml", "s.imd"},
         0,
         {},
         "out.xml",
         {kNoPlaceholders}},
        // 1,000 copies of each list: the output is a thousand times the lists, and memory follows
        // the output.
        {"each placeholder a thousand times",
         {"--template", "in/thousand.xml", "--folder", "F&", "-o", "out.xml",
          "in/ja-instruments.imd", "in/ja-drums.imd"},
         0,
         {},
         "out.xml",
         {"<Name>\x83\x5C\x83\x74\x83\x67\x89\xB9\x8C\xB9 \x95\x5C\x8C\xBB\x97\xCD|F&amp;</Name>"}},
    });
}

TEST_F(BadInput, Outputs) {
    RunTable({
        {"a missing folder",
         {"-o", "no/such/out.xml", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened),
          "mapweld: no/such/out.xml: No such file or directory"}},
        {"a folder",
         {"-o", "sub", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: sub: Is a directory"}},
        {"a full device",
         {"-o", "/dev/full", "s.imd"},
         1,
         {Failed(msg::kWriteFailed), "mapweld: /dev/full: No space left on device"}},
        // The disk fills after 100 bytes: the previous file stays whole, no temporary file stays.
        {"a full disk, replacing a file",
         {"-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kWriteFailed), "mapweld: out.xml: "},
         "",
         {},
         true,
         Limits{100}},
        // A file its owner made read-only is left as it is (also by root, who runs the tests).
        {"a read-only file",
         {"-o", "out.xml", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: out.xml: Permission denied"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { fs::permissions(folder / "out.xml", fs::perms(0444)); }},
        {"a link to a read-only file",
         {"-o", "link.xml", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: link.xml: Permission denied"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) {
             fs::permissions(folder / "out.xml", fs::perms(0444));
             Link(folder, "link.xml", "out.xml");
         }},
        {"a file only its group may write, replaced",
         {"-o", "out.xml", "s.imd"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"Presets\">"},
         true,
         {},
         [](const fs::path& folder) { fs::permissions(folder / "out.xml", fs::perms(0464)); }},
        // A named pipe is written only while a program reads it (NamedPipes: one that does).
        {"a named pipe nobody reads",
         {"-o", "pipe.xml", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened),
          "mapweld: pipe.xml: nobody reads the named pipe (No such device or address)"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { NamedPipe(folder, "pipe.xml"); }},
        // Links: followed to the file they lead to; a loop is refused and left as it is.
        {"a link to the previous file",
         {"-o", "link.xml", "s.imd"},
         0,
         {},
         "out.xml",
         {"<Map Name=\"Presets\">"},
         true,
         {},
         [](const fs::path& folder) { Link(folder, "link.xml", "out.xml"); }},
        {"a loop of links",
         {"-o", "a", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: a: Too many levels of symbolic links"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) {
             Link(folder, "a", "b");
             Link(folder, "b", "a");
         }},
        // Our own descriptors are written through: a pipe gets the module, a log opened to
        // append keeps its lines. The report goes to standard error.
        {"/dev/stdout, a pipe",
         {"-o", "/dev/stdout", "s.imd"},
         0,
         {"wrote /dev/stdout: module \"Sample Synth\""},
         "",
         {},
         true,
         {-1, -1, Output::Pipe},
         {},
         kSampleStart},
        {"/proc/self/fd/1, a pipe",
         {"-o", "/proc/self/fd/1", "s.imd"},
         0,
         {"wrote /proc/self/fd/1: "},
         "",
         {},
         true,
         {-1, -1, Output::Pipe},
         {},
         kSampleStart},
        {"/dev/stdout, appending to a log",
         {"-o", "/dev/stdout", "--explain", "s.imd"},
         0,
         {"s.imd: [PresetSection] 4=N,0,0,200,Never Read: ", "wrote /dev/stdout: "},
         "",
         {},
         true,
         {-1, -1, Output::Appended},
         {},
         kLogLine + kSampleStart},
        {"/dev/fd/1, appending to a log",
         {"-o", "/dev/fd/1", "s.imd"},
         0,
         {"wrote /dev/fd/1: "},
         "",
         {},
         true,
         {-1, -1, Output::Appended},
         {},
         kLogLine + kSampleStart},
        {"/dev/stdout, closed",
         {"-o", "/dev/stdout", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: /dev/stdout: Bad file descriptor"},
         "",
         {},
         true,
         {-1, -1, Output::Closed}},
        // Names as long as the system takes: the temporary file has a short name (or none).
        {"a file name of 255 bytes, new",
         {"-o", std::string(251, 'n') + ".xml", "s.imd"},
         0,
         {},
         std::string(251, 'n') + ".xml"},
        {"a file name of 255 bytes, replaced",
         {"-o", std::string(251, 'n') + ".xml", "s.imd"},
         0,
         {},
         std::string(251, 'n') + ".xml",
         {"<Map Name=\"Presets\">"},
         true,
         {},
         [](const fs::path& folder) {
             WriteBytes((folder / (std::string(251, 'n') + ".xml")).string(), kPrevious);
         }},
        // Messages show control characters in paths escaped: no line can be forged.
        {"a path holding a line end and a terminal escape",
         {"-o", "no\nmapweld: forged/\x1B[2Jx.xml", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened),
          "mapweld: no\\x0Amapweld: forged/\\x1B[2Jx.xml: No such file or directory"}},
        {"an imd file whose name holds C0 and C1 controls",
         {"-o", "out.xml", "\x1B[31m\xC2\x9B\t.imd"},
         1,
         {Failed(msg::kLoadFailed), "mapweld: \\x1B[31m\\x9B\\x09.imd: No such file or directory"}},
        {"one of the inputs",
         {"-o", "s.imd", "s.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: s.imd: "}},
        {"the template",
         {"--template", "s.imd", "-o", "s.imd", "in/sample.imd"},
         1,
         {Failed(msg::kDestinationNotOpened), "mapweld: s.imd: "}},
    });
}

// Where the module goes without -o: "<module name>.xml", fitted to what a file name may be, and
// never over a file that is there.
TEST_F(BadInput, DefaultNames) {
    std::string utf8, sjis;
    for (int i = 0; i < 100; ++i) utf8 += "\xE9\x9F\xB3", sjis += "\x89\xB9";
    std::string fitted;  // as many whole characters as fit 255 bytes with ".xml"
    for (int i = 0; i < 83; ++i) fitted += "\xE9\x9F\xB3";
    RunTable({
        {"a module name of 251 bytes",
         {"--name", std::string(251, 'n'), "s.imd"},
         0,
         {},
         std::string(251, 'n') + ".xml"},
        {"a module name of 252 bytes",
         {"--name", std::string(252, 'n'), "s.imd"},
         0,
         {},
         std::string(251, 'n') + ".xml",
         {"Name=\"" + std::string(252, 'n') + "\""}},
        {"a module name of 3,000 bytes",
         {"--name", std::string(3000, 'n'), "s.imd"},
         0,
         {},
         std::string(251, 'n') + ".xml"},
        {"a long Japanese module name, cut between characters",
         {"--name", utf8, "s.imd"},
         0,
         {},
         fitted + ".xml",
         {"Name=\"" + sjis + "\""}},
        {"module name .", {"--name", ".", "s.imd"}, 0, {}, "_.xml", {"Name=\".\""}},
        {"module name ..", {"--name", "..", "s.imd"}, 0, {}, "__.xml", {"Name=\"..\""}},
        {"the name is taken",
         {"s.imd"},
         1,
         {"mapweld: ./Sample Synth.xml already exists; --force replaces it"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { WriteBytes((folder / "Sample Synth.xml").string(), "x"); }},
        {"the name is taken by a link to nowhere",
         {"s.imd"},
         1,
         {"mapweld: ./Sample Synth.xml already exists; --force replaces it"},
         "",
         {},
         true,
         {},
         [](const fs::path& folder) { Link(folder, "Sample Synth.xml", "nowhere"); }},
    });
}

// Names that hold a list placeholder are filled with the list: the module is written, as large
// as the limit allows, with a warning naming the cause.
TEST_F(BadInput, ListPlaceholdersInNames) {
    RunTable({
        {"module name",
         {"--name", "A%INSTRUMENTLIST%", "-o", "out.xml", "s.imd"},
         0,
         {"mapweld: warning: module name \"A%INSTRUMENTLIST%\" holds %INSTRUMENTLIST%"},
         "out.xml",
         {"Name=\"A\t\t<Map Name=\"Presets\">"},
         false},
        // The folder is filled in first, also inside the name, and can form a placeholder there.
        {"module name with the folder filled in",
         {"--name", "%I%MODULEFOLDER%NSTRUMENTLIST%", "-o", "out.xml", "s.imd"},
         0,
         {"mapweld: warning: module name \"%I%MODULEFOLDER%NSTRUMENTLIST%\" holds %INSTRUMENTLIST% "
          "once the folder is filled in"},
         "out.xml",
         {"Name=\"\t\t<Map Name=\"Presets\">"},
         false},
        {"folder",
         {"--folder", "%DRUMSETLIST%", "-o", "out.xml", "s.imd"},
         0,
         {"mapweld: warning: folder \"%DRUMSETLIST%\" holds %DRUMSETLIST%"},
         "out.xml",
         {"Folder=\"\t\t<Map Name=\"Drums\">"},
         false},
    });
}

// A standard output that cannot be written is an error, whatever went there.
TEST_F(BadInput, StandardOutputThatCannotBeWritten) {
    const std::string full = "mapweld: standard output: No space left on device";
    const std::string closed = "mapweld: standard output: Bad file descriptor";
    RunTable({
        {"--help, full", {"--help"}, 1, {full}, "", {}, true, {-1, -1, Output::Full}},
        {"--version, closed", {"--version"}, 1, {closed}, "", {}, true, {-1, -1, Output::Closed}},
        // The module is written; the list that went with it is lost.
        {"--explain, full",
         {"--explain", "-o", "out.xml", "s.imd"},
         1,
         {full},
         "out.xml",
         {},
         true,
         {-1, -1, Output::Full}},
        {"the report of a written module, closed",
         {"-o", "out.xml", "s.imd"},
         1,
         {closed},
         "out.xml",
         {},
         true,
         {-1, -1, Output::Closed}},
        {"the module, full",
         {"-o", "-", "s.imd"},
         1,
         {Failed(msg::kWriteFailed), "mapweld: standard output: No space left on device"},
         "",
         {},
         true,
         {-1, -1, Output::Full}},
    });
}

// Out of memory is a message and status 1, not an abort.
TEST_F(BadInput, OutOfMemory) {
#ifdef MAPWELD_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    RunTable({
        {"a 50 MB file with 40 MB of address space",
         {"-o", "out.xml", "in/one-line.imd"},
         1,
         {"mapweld: out of memory"},
         "",
         {},
         true,
         {-1, 40l << 20}},
    });
}

// ---- runs that overlap, are stopped, or run as another user -----------------------------------

// Runs `program` (the program, a copy of it, or a program that runs it) in `folder`, as `uid`
// when it is not -1.
Spawned RunIn(const fs::path& folder, const std::vector<std::string>& args, int uid = -1,
              const std::string& program = Program()) {
    return testutil::Spawn(program, args, In(folder, uid));
}

// What a run printed, standard output then standard error.
std::string Messages(const Spawned& run) { return run.out + run.err; }

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Two runs without --force that write the same default name at once: exactly one writes it, the
// other says that the file exists, and the file is whole.
TEST_F(BadInput, TwoRunsCreatingOneFile) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        TempDir dir;
        WriteBytes(dir.File("s.imd"), ReadBytes(SourceFile("examples/sample-synth.imd")));
        testutil::Running startedA =
            testutil::Start(Program(), {"--folder", "A", "s.imd"}, In(dir.path()));
        testutil::Running startedB =
            testutil::Start(Program(), {"--folder", "B", "s.imd"}, In(dir.path()));
        const Spawned a = startedA.Wait(), b = startedB.Wait();
        SCOPED_TRACE("attempt " + std::to_string(attempt) + "\n" + Messages(a) + Messages(b));
        ASSERT_TRUE(a.started && b.started) << a.error << b.error;
        ASSERT_EQ(a.status + b.status, 1) << a.status << " and " << b.status;
        const Spawned& loser = a.status == 1 ? a : b;
        EXPECT_NE(loser.err.find("Sample Synth.xml already exists"), std::string::npos);
        const std::string written = ReadBytes(dir.File("Sample Synth.xml"));
        EXPECT_NE(written.find(a.status == 0 ? "Folder=\"A\"" : "Folder=\"B\""), std::string::npos);
        EXPECT_NE(written.find("</ModuleData>"), std::string::npos);
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"s.imd", "Sample Synth.xml"}));
    }
}

// Stopped at random moments of a large write, by SIGTERM or by SIGKILL: the destination holds the
// previous file or the whole new one, and nothing else is left in the folder, except after a
// SIGKILL within the commit (see below).
TEST_F(BadInput, StoppedWhileWriting) {
    const std::vector<std::string> args = {
        "--template", "in/thousand.xml",       "-o",
        "out.xml",    "in/ja-instruments.imd", "in/ja-drums.imd"};
    Workspace reference(s_inputs->path());
    const Spawned whole = RunIn(reference.path(), args);
    ASSERT_EQ(whole.status, 0) << Messages(whole);
    const double seconds = whole.seconds;
    const std::string complete = ReadBytes((reference.path() / "out.xml").string());
    ASSERT_GT(complete.size(), 1000000u);

    std::mt19937 random(10);
    // Most stops fall around the end, where the file is committed.
    std::uniform_real_distribution<double> when(seconds * 0.3, seconds * 1.3);
    std::map<std::string, int> outcomes;
    for (int signal : {SIGTERM, SIGKILL}) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            Workspace work(s_inputs->path());
            const auto before = Names(work.path());
            testutil::Running running = testutil::Start(Program(), args, In(work.path()));
            std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
            running.Signal(signal);
            const Spawned run = running.Wait();
            const std::string ended = run.signal != 0
                                          ? std::string("ended by ") + strsignal(run.signal)
                                          : "status " + std::to_string(run.status);
            SCOPED_TRACE(std::string(strsignal(signal)) + ", attempt " + std::to_string(attempt) +
                         ", " + ended + "\n" + Messages(run));
            const std::string out = ReadBytes((work.path() / "out.xml").string());
            EXPECT_TRUE(out == kPrevious || out == complete) << out.size() << " bytes";
            // Killed between the two calls of the commit, after the unnamed file got its
            // temporary name and before the rename: the whole new module stays under that name
            // beside the previous file. Anything else left is a fault.
            std::set<std::string> left = Names(work.path());
            for (const std::string& name : before) left.erase(name);
            const bool withinCommit = signal == SIGKILL && left.size() == 1 && out == kPrevious &&
                                      left.begin()->rfind(".mapweld-", 0) == 0 &&
                                      ReadBytes((work.path() / *left.begin()).string()) == complete;
            if (!withinCommit) {
                EXPECT_EQ(Names(work.path()), before);
            }
            if (signal == SIGTERM) {
                // Stopped before the program began to run (by the signal itself), by its handler
                // (1, with a message), or too late (0).
                EXPECT_TRUE(
                    run.status == 0 || run.signal == SIGTERM ||
                    (run.status == 1 && run.err.find("mapweld: terminated") != std::string::npos));
            }
            ++outcomes[std::string(strsignal(signal)) + (out == complete ? ": new" : ": previous") +
                       ", " + ended +
                       (withinCommit ? ", the new one left under its temporary name" : "")];
        }
    }
    std::printf("  a whole run takes %.2f s\n", seconds);
    for (const auto& [what, count] : outcomes) std::printf("  %-40s %d\n", what.c_str(), count);
}

// Replacing another user's program file as root: the file keeps its owner and group, and loses
// its set-user-ID and set-group-ID bits.
TEST_F(BadInput, ReplacedFileKeepsItsOwnerButNotItsSetIdBits) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to another user";
    Workspace work(s_inputs->path());
    const fs::path out = work.path() / "out.xml";
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(out.c_str(), 06755), 0);
    const Spawned run = RunIn(work.path(), {"-o", "out.xml", "s.imd"});
    ASSERT_EQ(run.status, 0) << Messages(run);
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_NE(ReadBytes(out.string()).find("<Map Name=\"Presets\">"), std::string::npos);
}

// A small file system of its own, mounted for the test (root only).
class SmallDisk {
  public:
    explicit SmallDisk(const char* size) : m_mount(m_dir.path() / "disk") {
        fs::create_directory(m_mount);
        const std::string options = std::string("size=") + size + ",mode=755";
        m_mounted = mount("tmpfs", m_mount.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_error = m_mounted ? "" : std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_mounted) umount2(m_mount.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    const fs::path& path() const { return m_mount; }

  private:
    TempDir m_dir;
    fs::path m_mount;
    bool m_mounted = false;
    std::string m_error;
};

// The previous file is never written in place: a folder where no temporary file can be made is
// refused, and a disk that fills keeps the previous file whole.
TEST_F(BadInput, FolderThatCannotBeWrittenAndFullDisk) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small disk and to run as another user";
    {
        SmallDisk disk("1m");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error();
        // The folder belongs to root; the previous file to the user who runs. The program and
        // its template are copied where that user may run and read them.
        const fs::path out = disk.path() / "out.xml";
        WriteBytes(out.string(), kPrevious);
        WriteBytes((disk.path() / "s.imd").string(),
                   ReadBytes(SourceFile("examples/sample-synth.imd")));
        ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
        TempDir bin;
        fs::permissions(bin.path(), fs::perms(0755));
        fs::copy_file(Program(), bin.path() / "mapweld");
        WriteBytes((bin.path() / "template.xml").string(),
                   ReadBytes(SourceFile("res/template.xml")));
        const Spawned run = RunIn(disk.path(), {"-o", "out.xml", "s.imd"}, 65534,
                                  (bin.path() / "mapweld").string());
        const std::string messages = Messages(run);
        EXPECT_EQ(run.status, 1) << messages;
        EXPECT_NE(messages.find(Failed(msg::kDestinationNotOpened) +
                                "mapweld: out.xml: the folder cannot be written (Permission "
                                "denied)"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(ReadBytes(out.string()), kPrevious);
        EXPECT_EQ(Names(disk.path()), (std::set<std::string>{"out.xml", "s.imd"}));
    }
    {
        SmallDisk disk("256k");
        ASSERT_TRUE(disk.mounted()) << disk.error();
        const fs::path out = disk.path() / "out.xml";
        WriteBytes(out.string(), kPrevious);
        // The module takes megabytes: the disk fills half-way.
        const Spawned run =
            RunIn(disk.path(), {"--template", (s_inputs->path() / "thousand.xml").string(), "-o",
                                "out.xml", (s_inputs->path() / "ja-instruments.imd").string(),
                                (s_inputs->path() / "ja-drums.imd").string()});
        const std::string messages = Messages(run);
        EXPECT_EQ(run.status, 1) << messages;
        EXPECT_NE(
            messages.find(Failed(msg::kWriteFailed) + "mapweld: out.xml: No space left on device"),
            std::string::npos)
            << messages;
        EXPECT_EQ(ReadBytes(out.string()), kPrevious);
        EXPECT_EQ(Names(disk.path()), std::set<std::string>{"out.xml"});
    }
}

// ---- what the program asks of the system -----------------------------------------------------

// The first of `names` that is an installed program, or an empty string.
std::string Installed(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (access(name, X_OK) == 0) return name;
    }
    return "";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The index of the first line from `from` on holding every one of `parts`, or -1.
int Find(const std::vector<std::string>& lines, std::initializer_list<std::string> parts,
         size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& part : parts) all = all && lines[i].find(part) != std::string::npos;
        if (all) return static_cast<int>(i);
    }
    return -1;
}

// LeakSanitizer cannot work under ptrace: the sanitized build's runs under strace do without it,
// for as long as the guard lives.
class NoLeakCheck {
  public:
    NoLeakCheck() {
#ifdef MAPWELD_SANITIZED
        const char* options = std::getenv("ASAN_OPTIONS");
        m_had = options != nullptr;
        if (m_had) m_saved = options;
        setenv("ASAN_OPTIONS", (m_saved + (m_saved.empty() ? "" : ":") + "detect_leaks=0").c_str(),
               1);
#endif
    }
    ~NoLeakCheck() {
#ifdef MAPWELD_SANITIZED
        if (m_had)
            setenv("ASAN_OPTIONS", m_saved.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
#endif
    }
    NoLeakCheck(const NoLeakCheck&) = delete;
    NoLeakCheck& operator=(const NoLeakCheck&) = delete;

  private:
    bool m_had = false;
    std::string m_saved;
};

// Replacing a file: the new file reaches the disk before it takes the old one's name, and the
// folder, which holds the name, after the rename.
TEST_F(BadInput, ReplacingSyncsTheFileThenTheFolder) {
    const std::string strace = Installed({"/usr/bin/strace", "/bin/strace"});
    if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const NoLeakCheck noLeakCheck;
    Workspace work(s_inputs->path());
    const std::string folder = fs::canonical(work.path()).string();
    const fs::path trace = work.path().parent_path() / (work.path().filename().string() + ".trace");
    // -y shows each descriptor with the path it stands for.
    const Spawned run = RunIn(work.path(),
                              {"-f", "-y", "-o", trace.string(), "-e",
                               "trace=fsync,fdatasync,rename,renameat,renameat2,linkat", Program(),
                               "-o", "out.xml", "s.imd"},
                              -1, strace);
    const std::string calls = ReadBytes(trace.string());
    fs::remove(trace);
    ASSERT_EQ(run.status, 0) << Messages(run) << calls;
    EXPECT_NE(ReadBytes((work.path() / "out.xml").string()).find("<Map Name=\"Presets\">"),
              std::string::npos);
    const std::vector<std::string> lines = Lines(calls);
    const int renamed = Find(lines, {"rename", "\"out.xml\") = 0"});
    ASSERT_GE(renamed, 0) << calls;
    int fileSynced = -1;
    for (int i = 0; i < renamed; ++i) {
        const bool sync = lines[i].find("fsync(") != std::string::npos ||
                          lines[i].find("fdatasync(") != std::string::npos;
        if (sync && lines[i].find("<" + folder + ">)") == std::string::npos) fileSynced = i;
    }
    EXPECT_GE(fileSynced, 0) << "the file is not synced before the rename\n" << calls;
    EXPECT_GE(Find(lines, {"fsync(", "<" + folder + ">)", "= 0"}, renamed), 0)
        << "the folder is not synced after the rename\n"
        << calls;
    EXPECT_EQ(Names(work.path()), (std::set<std::string>{"in", "out.xml", "s.imd", "sub"}));
}

// Where an unnamed temporary file cannot be given a name (here no /proc, and no privilege to link
// by descriptor), the file is written under a temporary name instead, and only the destination is
// left.
TEST_F(BadInput, NamedTemporaryFileWhereAnUnnamedOneCannotBeLinked) {
#ifdef MAPWELD_SANITIZED
    // The sanitizers read their options and the threads from /proc, which this run hides.
    GTEST_SKIP() << "the sanitized program cannot run without /proc";
#endif
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to hide /proc in a mount namespace and to run as another user";
    const std::string unshare = Installed({"/usr/bin/unshare", "/bin/unshare"});
    const std::string setpriv = Installed({"/usr/bin/setpriv", "/bin/setpriv"});
    if (unshare.empty() || setpriv.empty()) GTEST_SKIP() << "needs unshare and setpriv";
    const std::string strace = Installed({"/usr/bin/strace", "/bin/strace"});

    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path out = dir.path() / "out.xml";
    WriteBytes(out.string(), kPrevious);
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    WriteBytes(dir.File("s.imd"), ReadBytes(SourceFile("examples/sample-synth.imd")));
    TempDir bin;
    fs::permissions(bin.path(), fs::perms(0755));
    fs::copy_file(Program(), bin.path() / "mapweld");
    WriteBytes((bin.path() / "template.xml").string(), ReadBytes(SourceFile("res/template.xml")));

    // An empty /proc in a mount namespace of the run's own, then the program as nobody.
    std::vector<std::string> args = {unshare,
                                     "-m",
                                     "sh",
                                     "-c",
                                     "mount -t tmpfs none /proc && exec \"$0\" \"$@\"",
                                     setpriv,
                                     "--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     (bin.path() / "mapweld").string(),
                                     "--template",
                                     (bin.path() / "template.xml").string(),
                                     "-o",
                                     "out.xml",
                                     "s.imd"};
    const fs::path trace = bin.path() / "trace";
    if (!strace.empty()) {
        args.insert(args.begin(), {"-f", "-o", trace.string(), "-e",
                                   "trace=openat,rename,renameat,renameat2,linkat"});
    } else {
        args.erase(args.begin());
    }
    const Spawned run = RunIn(dir.path(), args, -1, strace.empty() ? unshare : strace);
    ASSERT_EQ(run.status, 0) << Messages(run);
    EXPECT_NE(ReadBytes(out.string()).find("<Map Name=\"Presets\">"), std::string::npos);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"out.xml", "s.imd"}));
    if (strace.empty()) return;  // the way it went cannot be seen without strace
    const std::vector<std::string> lines = Lines(ReadBytes(trace.string()));
    const int created = Find(lines, {"openat(", "\".mapweld-", "O_CREAT|O_EXCL"});
    ASSERT_GE(created, 0) << ReadBytes(trace.string());
    const std::string name = lines[created].substr(lines[created].find("\".mapweld-"), 19);
    EXPECT_GE(Find(lines, {"rename", name, "\"out.xml\") = 0"}, created), 0)
        << ReadBytes(trace.string());
}

// ---- hostile file systems: other users' links, ACLs, named pipes, files that change -----------

// A program of the tools that the tests ask for, run in `folder`, as `uid` when it is not -1
// (through setpriv, as a user of no name and no groups). Its output and its messages.
struct Tool {
    int status = -1;
    std::string out;
};
Tool RunTool(const fs::path& folder, const std::vector<std::string>& args, int uid = -1) {
    std::vector<std::string> command = args;
    std::string program = command.front();
    if (uid >= 0) {
        program = Installed({"/usr/bin/setpriv", "/bin/setpriv"});
        const std::string id = std::to_string(uid);
        command.insert(command.begin(), {"--reuid=" + id, "--regid=" + id, "--clear-groups"});
    } else {
        command.erase(command.begin());
    }
    const Spawned ran = RunIn(folder, command, -1, program);
    EXPECT_TRUE(ran.started) << ran.error;
    return {ran.status, ran.out + ran.err};
}

// The program and its template copied where every user may run and read them.
class SharedProgram {
  public:
    SharedProgram() {
        fs::permissions(m_bin.path(), fs::perms(0755));
        fs::copy_file(Program(), m_bin.path() / "mapweld");
        WriteBytes((m_bin.path() / "template.xml").string(),
                   ReadBytes(SourceFile("res/template.xml")));
    }
    std::string path() const { return (m_bin.path() / "mapweld").string(); }

  private:
    TempDir m_bin;
};

// In a folder that everyone may write to and that keeps entries to their owners (sticky, as
// /tmp), a link that another user planted where the module goes is not followed: the write would
// go wherever that user chose, with the writer's rights. The caller's own links and those of the
// folder's owner are, and so are links in other folders.
TEST_F(BadInput, LinksInFoldersEveryoneCanWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as two other users";
    if (Installed({"/usr/bin/setpriv", "/bin/setpriv"}).empty())
        GTEST_SKIP() << "needs setpriv (util-linux)";
    const std::string ln = Installed({"/usr/bin/ln", "/bin/ln"});
    ASSERT_FALSE(ln.empty());
    constexpr int kRoot = 0, kOther = 65534, kUser = 65533;  // nobody, and a user of no name
    struct Case {
        const char* what;
        mode_t folderMode;
        int folderOwner, folderGroup;
        int linkOwner;   // who made the link
        int runner;      // who runs the program
        bool toNewFile;  // the link leads to a file that is not there yet
        bool followed;
    };
    const Case cases[] = {
        {"another user's link, run by root", 01777, kRoot, kRoot, kOther, kRoot, false, false},
        {"another user's link, run by the owner of the file it leads to", 01777, kRoot, kRoot,
         kOther, kUser, false, false},
        {"another user's link to a file not there yet", 01777, kRoot, kRoot, kOther, kRoot, true,
         false},
        {"the caller's own link", 01777, kRoot, kRoot, kUser, kUser, false, true},
        {"the folder owner's link", 01777, kOther, kOther, kOther, kUser, false, true},
        {"another user's link, in a folder without the sticky bit", 0777, kRoot, kRoot, kOther,
         kRoot, false, true},
        {"another user's link, in a sticky folder only a group may write", 01770, kRoot, kOther,
         kOther, kRoot, false, true},
    };
    const SharedProgram program;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        fs::permissions(dir.path(), fs::perms(0755));
        WriteBytes(dir.File("s.imd"), ReadBytes(SourceFile("examples/sample-synth.imd")));
        // The file the link leads to, in a folder of the user who runs the program.
        const fs::path home = dir.path() / "home";
        fs::create_directory(home);
        ASSERT_EQ(chown(home.c_str(), row.runner, row.runner), 0);
        const fs::path victim = home / (row.toNewFile ? "new.xml" : "victim.xml");
        if (!row.toNewFile) {
            WriteBytes(victim.string(), kPrevious);
            ASSERT_EQ(chown(victim.c_str(), row.runner, row.runner), 0);
        }
        const fs::path shared = dir.path() / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(chown(shared.c_str(), row.folderOwner, row.folderGroup), 0);
        ASSERT_EQ(chmod(shared.c_str(), row.folderMode), 0);
        const Tool planted = RunTool(shared, {ln, "-s", victim.string(), "out.xml"},
                                     row.linkOwner == kRoot ? -1 : row.linkOwner);
        ASSERT_EQ(planted.status, 0) << planted.out;

        const Tool run = RunTool(shared, {program.path(), "-o", "out.xml", "../s.imd"},
                                 row.runner == kRoot ? -1 : row.runner);
        ASSERT_EQ(fs::read_symlink(shared / "out.xml"), victim);
        if (row.followed) {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_NE(ReadBytes(victim.string()).find("<Map Name=\"Presets\">"), std::string::npos);
        } else {
            EXPECT_EQ(run.status, 1) << run.out;
            EXPECT_NE(run.out.find(Failed(msg::kDestinationNotOpened) +
                                   "mapweld: out.xml: a link that another user made in a folder "
                                   "everyone can write to is not followed (Permission denied)"),
                      std::string::npos)
                << run.out;
            if (row.toNewFile) {
                EXPECT_FALSE(fs::exists(victim));
            } else {
                EXPECT_EQ(ReadBytes(victim.string()), kPrevious);
            }
        }
        const std::set<std::string> expected =
            row.toNewFile && row.followed ? std::set<std::string>{"new.xml"}
            : row.toNewFile               ? std::set<std::string>{}
                                          : std::set<std::string>{"victim.xml"};
        EXPECT_EQ(Names(home), expected);
        EXPECT_EQ(Names(shared), std::set<std::string>{"out.xml"});
    }
}

// The access ACL and every extended attribute of a file, as getfacl and getfattr show them.
std::string AclOf(const fs::path& file) {
    return RunTool(file.parent_path(), {"/usr/bin/getfacl", "--omit-header", "--numeric",
                                        "--absolute-names", file.string()})
        .out;
}
std::string AttributesOf(const fs::path& file) {
    return RunTool(file.parent_path(),
                   {"/usr/bin/getfattr", "--dump", "--match=-", "--absolute-names", file.string()})
        .out;
}

// A replaced file keeps its ACL and its extended attributes, as it keeps its owner and mode: the
// group bits of its mode hold the ACL's mask, and without the ACL its group would gain what the
// mask allows a named user. A new file is left to the folder's default ACL, as any program's new
// file is, rather than given a mode of its own.
TEST_F(BadInput, AclsAndExtendedAttributes) {
    if (Installed({"/usr/bin/setfacl"}).empty() || Installed({"/usr/bin/getfattr"}).empty())
        GTEST_SKIP() << "needs setfacl and getfattr (packages acl and attr; scripts/setup.sh "
                        "installs them)";
    Workspace work(s_inputs->path());
    const fs::path out = work.path() / "out.xml";
    const Tool acl =
        RunTool(work.path(), {"/usr/bin/setfacl", "-m", "u:65534:rw,g::r,o::-", out.string()});
    if (acl.status != 0) GTEST_SKIP() << "no ACLs in " << work.path() << ": " << acl.out;
    const Tool attribute = RunTool(
        work.path(), {"/usr/bin/setfattr", "-n", "user.origin", "-v", "hand-made", out.string()});
    if (attribute.status != 0)
        GTEST_SKIP() << "no user attributes in " << work.path() << ": " << attribute.out;
    const std::string aclBefore = AclOf(out), attributesBefore = AttributesOf(out);
    ASSERT_NE(aclBefore.find("user:65534:rw-"), std::string::npos) << aclBefore;
    ASSERT_NE(attributesBefore.find("user.origin=\"hand-made\""), std::string::npos)
        << attributesBefore;
    struct stat before;
    ASSERT_EQ(stat(out.c_str(), &before), 0);

    Spawned run = RunIn(work.path(), {"-o", "out.xml", "s.imd"});
    ASSERT_EQ(run.status, 0) << Messages(run);
    EXPECT_NE(ReadBytes(out.string()).find("<Map Name=\"Presets\">"), std::string::npos);
    EXPECT_EQ(AclOf(out), aclBefore);
    EXPECT_EQ(AttributesOf(out), attributesBefore);
    struct stat after;
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);

    // Others get nothing and a named user may write: the default ACL decides, not the umask.
    const fs::path sub = work.path() / "sub";
    ASSERT_EQ(
        RunTool(work.path(), {"/usr/bin/setfacl", "-d", "-m", "u:65534:rw,o::-", sub.string()})
            .status,
        0);
    run = RunIn(work.path(), {"-o", "sub/new.xml", "s.imd"});
    ASSERT_EQ(run.status, 0) << Messages(run);
    const std::string created = AclOf(sub / "new.xml");
    EXPECT_NE(created.find("user:65534:rw-\n"), std::string::npos) << created;
    EXPECT_NE(created.find("mask::rw-\n"), std::string::npos) << created;
    EXPECT_NE(created.find("other::---\n"), std::string::npos) << created;
    EXPECT_EQ(Names(work.path()), (std::set<std::string>{"in", "out.xml", "s.imd", "sub"}));
    EXPECT_EQ(Names(sub), std::set<std::string>{"new.xml"});
}

// A named pipe that a program reads gets the module, written as to any pipe.
TEST_F(BadInput, NamedPipeThatIsRead) {
    Workspace work(s_inputs->path());
    const fs::path pipe = work.path() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
    // The reader is there before the writer, and the pipe holds the whole small module.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const Spawned run = RunIn(work.path(), {"-o", "pipe.xml", "s.imd"});
    std::string module;
    char buffer[65536];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        module.append(buffer, static_cast<size_t>(n));
    close(reader);
    ASSERT_EQ(run.status, 0) << Messages(run);
    EXPECT_EQ(module.rfind(kSampleStart, 0), 0u) << module.substr(0, 200);
    EXPECT_NE(module.find("</ModuleData>"), std::string::npos);
    EXPECT_EQ(Names(work.path()),
              (std::set<std::string>{"in", "out.xml", "pipe.xml", "s.imd", "sub"}));
}

// Holds every read of one file until it has been answered, and on the first one changes the file
// as `change` says: the change falls between the program's look at the file's size and its read,
// every time.
class ReadsHeld {
  public:
    ReadsHeld(const fs::path& file, std::function<void()> change) : m_change(std::move(change)) {
        m_group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (m_group < 0) {
            m_error = std::string("fanotify: ") + std::strerror(errno);
            return;
        }
        if (fanotify_mark(m_group, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0) {
            m_error = std::string("fanotify: ") + std::strerror(errno);
            return;
        }
        m_answering = std::thread([this] { Answer(); });
    }
    ~ReadsHeld() {
        m_done = true;
        if (m_answering.joinable()) m_answering.join();
        if (m_group >= 0) close(m_group);
    }
    ReadsHeld(const ReadsHeld&) = delete;
    ReadsHeld& operator=(const ReadsHeld&) = delete;
    const std::string& error() const { return m_error; }
    bool changed() const { return m_changed; }

  private:
    // Answers every read until the test is done; a tenth of a second between looks at `m_done`.
    void Answer() {
        while (!m_done) {
            pollfd ready = {m_group, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t n = read(m_group, buffer, sizeof buffer);
            if (n <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (!m_changed) {
                    m_change();
                    m_changed = true;
                }
                fanotify_response allow = {event->fd, FAN_ALLOW};
                (void)!write(m_group, &allow, sizeof allow);
                close(event->fd);
            }
        }
    }

    int m_group = -1;
    std::string m_error;
    std::function<void()> m_change;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_changed{false};
    std::thread m_answering;
};

// An imd file that changes while the program reads it fails with that reason, rather than giving
// a module made from part of it; the previous module file stays.
TEST_F(BadInput, FileThatChangesWhileItIsRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hold the program's reads (fanotify)";
    // The sample file, then a section nobody lists, up to 1 MB.
    std::string content = ReadBytes(SourceFile("examples/sample-synth.imd")) + "\r\n[Padding]\r\n";
    for (int i = 0; content.size() < (1u << 20); ++i)
        content += "P" + std::to_string(i) + "=padding padding padding\r\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        int status;
    };
    const Case cases[] = {
        {"left as it is", [](const fs::path&) {}, 0},
        {"cut to half", [&](const fs::path& file) { fs::resize_file(file, content.size() / 2); },
         1},
        {"grown",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << "P=more\r\n";
         },
         1},
        {"cut, then written again to its size",
         [&](const fs::path& file) {
             fs::resize_file(file, content.size() / 2);
             std::ofstream(file, std::ios::binary | std::ios::app)
                 << std::string(content.size() - content.size() / 2, ';');
         },
         1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Workspace work(s_inputs->path());
        const fs::path big = work.path() / "big.imd";
        WriteBytes(big.string(), content);
        // An hour old: any change gives it a time of its own, however fine the clock.
        fs::last_write_time(big, fs::last_write_time(big) - std::chrono::hours(1));
        Spawned run;
        {
            ReadsHeld held(big, [&] { row.change(big); });
            if (!held.error().empty()) GTEST_SKIP() << held.error();
            run = RunIn(work.path(), {"-o", "out.xml", "big.imd"});
            EXPECT_TRUE(held.changed()) << "the program did not read the file";
        }
        EXPECT_EQ(run.status, row.status) << Messages(run);
        if (row.status == 0) {
            EXPECT_NE(ReadBytes((work.path() / "out.xml").string()).find("<Map Name=\"Presets\">"),
                      std::string::npos);
        } else {
            EXPECT_NE(run.err.find("mapweld: big.imd: " + mapweld::ChangedWhileReadReason()),
                      std::string::npos)
                << Messages(run);
            EXPECT_EQ(ReadBytes((work.path() / "out.xml").string()), kPrevious);
        }
        EXPECT_EQ(Names(work.path()),
                  (std::set<std::string>{"big.imd", "in", "out.xml", "s.imd", "sub"}));
    }
}

// Without /proc the program cannot find its own folder: it says so and writes nothing, rather than
// take a template.xml from the current folder; --template still works.
TEST_F(BadInput, ProgramFolderThatCannotBeFound) {
#ifdef MAPWELD_SANITIZED
    GTEST_SKIP() << "the sanitized program cannot run without /proc";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hide /proc in a mount namespace";
    const std::string unshare = Installed({"/usr/bin/unshare", "/bin/unshare"});
    if (unshare.empty()) GTEST_SKIP() << "needs unshare";
    Workspace work(s_inputs->path());
    // A template of the current folder, which must not stand in for the one beside the program.
    WriteBytes((work.path() / "template.xml").string(), kNoPlaceholders);
    const auto before = work.Snapshot();
    // An empty /proc in a mount namespace of the run's own.
    const auto runWithoutProc = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {
            "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"", Program()};
        all.insert(all.end(), args.begin(), args.end());
        return RunIn(work.path(), all, -1, unshare);
    };
    Spawned run = runWithoutProc({"-o", "out.xml", "s.imd"});
    EXPECT_EQ(run.status, 1) << Messages(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Failed(msg::kTemplateUnreadable) +
                           "mapweld: template.xml: the folder of this program, where it is looked "
                           "for, cannot be found (/proc/self/exe: No such file or directory); "
                           "--template names the template\n");
    EXPECT_EQ(work.Snapshot(), before);

    run = runWithoutProc({"--template", SourceFile("res/template.xml"), "-o", "out.xml", "s.imd"});
    EXPECT_EQ(run.status, 0) << Messages(run);
    EXPECT_EQ(run.out.rfind("wrote out.xml: module \"Sample Synth\"", 0), 0u) << run.out;
    EXPECT_NE(ReadBytes((work.path() / "out.xml").string()).find("<Map Name=\"Presets\">"),
              std::string::npos);
}

}  // namespace
