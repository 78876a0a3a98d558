// Hostile input and failing disks, end to end: each row runs the real program with a time limit
// and checks its exit status, its messages, its peak memory and what is on disk afterwards. A
// previous module file sits in the working folder of every row and must come out of every failure
// byte for byte the same, with no other file left behind.
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "res/messages.h"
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
constexpr int kTimeLimitSeconds = 60;

// ---- running the program --------------------------------------------------------------------

struct Limits {
    long fileSizeLimit = -1;  // bytes a written file may reach (a full disk); -1: none
};

struct Ran {
    int status = -1;  // exit status; -1 when the program did not exit by itself
    int signal = 0;   // the signal that ended it, if one did
    bool timedOut = false;
    double seconds = 0;
    long peakKb = 0;  // peak resident memory
    std::string out, err;
};

std::string Program() {
    const char* dir = std::getenv("MAPWELD_BUILD_DIR");
    return (fs::path(dir ? dir : ".") / "mapweld").string();
}

// Runs the program in `folder` with a UTF-8 terminal, killing it after the time limit.
Ran RunProgram(const fs::path& folder, const std::vector<std::string>& args,
               const Limits& limits = {}) {
    Ran ran;
    const fs::path outFile = folder.parent_path() / (folder.filename().string() + ".stdout");
    const fs::path errFile = folder.parent_path() / (folder.filename().string() + ".stderr");
    std::vector<std::string> argv = {Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    // The child's peak memory counts what it holds before it runs the program, a copy of ours:
    // freed memory is handed back first so that this stays small. Buffered output would be
    // written twice.
    malloc_trim(0);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outFile.c_str(), "wb", stdout) || !freopen(errFile.c_str(), "wb", stderr) ||
            chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        if (limits.fileSizeLimit >= 0) {
            // Past the limit a write fails with EFBIG, as on a full disk, instead of a signal.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size = {static_cast<rlim_t>(limits.fileSizeLimit),
                                 static_cast<rlim_t>(limits.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return ran;
    }
    int wstatus = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kTimeLimitSeconds)) {
            ran.timedOut = true;
            kill(pid, SIGKILL);
            wait4(pid, &wstatus, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.peakKb = usage.ru_maxrss;
    if (WIFEXITED(wstatus)) ran.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) ran.signal = WTERMSIG(wstatus);
    ran.out = ReadBytes(outFile.string());
    ran.err = ReadBytes(errFile.string());
    fs::remove(outFile);
    fs::remove(errFile);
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

std::string RandomBytes(size_t size) {
    std::mt19937 random(5);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Each placeholder a thousand times over, in places where the result is still one XML document.
std::string ThousandfoldTemplate() {
    std::string names, inst, drums;
    for (int i = 0; i < 1000; ++i) {
        names += "<Name>%MODULENAME%|%MODULEFOLDER%</Name>\r\n";
        inst += "%INSTRUMENTLIST%";
        drums += "%DRUMSETLIST%";
    }
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<ModuleData "
           "Name=\"%MODULENAME%\">\r\n" +
           names + "\t<InstrumentList>\r\n" + inst + "\t</InstrumentList>\r\n\t<DrumSetList>\r\n" +
           drums + "\t</DrumSetList>\r\n</ModuleData>\r\n";
}

// Input that multiplies: one map section listed in [IMD] as often as it has entries.
std::string ListedMap(int entries) {
    std::string text = "[IMD]\r\nName=Listed\r\n";
    for (int i = 1; i <= entries; ++i) text += std::to_string(i) + "=Map\r\n";
    text += "[Map]\r\nName=Main\r\n";
    for (int i = 1; i <= entries; ++i)
        text += std::to_string(i) + "=N,0,0," + std::to_string(i % 128) + ",B" + std::to_string(i) +
                "\r\n";
    return text;
}

// Input that multiplies: one drum kit of 128 keys named by many D entries.
std::string SharedKit(int entries) {
    std::string text = "[IMD]\r\nName=Shared\r\n1=Drums\r\n[Drums]\r\nName=Drums\r\n";
    for (int i = 1; i <= entries; ++i)
        text += std::to_string(i) + "=D,-,-," + std::to_string(i % 128) + ",Kit\r\n";
    text += "[Kit]\r\nName=Standard Kit\r\n";
    for (int n = 0; n < 128; ++n)
        text += std::to_string(n) + "=Drum sound " + std::to_string(n) + "\r\n";
    return text;
}

const char kNulFile[] =
    "[IMD]\r\nName=Nul\0Hidden\r\n1=Map\r\n[Map]\r\nName=M\0x\r\n1=N,0,0,0,Pi\0ano\r\n";

const char kNoPlaceholders[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<ModuleData Name=\"Fixed\" />\r\n";

std::string Failed(const char* message) { return std::string("mapweld: ") + message + "\n"; }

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
    // When set, the peak memory may pass 2 x (input + output) by at most this many MB.
    double memoryAboveMb = 0;
};

// The program ends by itself within the time limit, without a sanitizer report, with the
// row's status and messages.
void CheckRun(const Row& row, const Ran& ran) {
    ASSERT_FALSE(ran.timedOut) << "killed after " << kTimeLimitSeconds << " s";
    ASSERT_EQ(ran.signal, 0) << "ended by signal " << ran.signal << "\n" << ran.err.substr(0, 4000);
    ASSERT_NE(ran.status, 127) << "cannot run " << Program();
    EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << ran.err.substr(0, 4000);
    EXPECT_EQ(ran.err.find("runtime error"), std::string::npos) << ran.err.substr(0, 4000);
    EXPECT_EQ(ran.status, row.status) << ran.err.substr(0, 2000);
    // Standard output reports a written file and holds nothing else.
    if (row.status == 0) {
        EXPECT_EQ(ran.out.rfind("wrote ", 0), 0u) << ran.out.substr(0, 2000);
    } else {
        EXPECT_EQ(ran.out, "");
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
void CheckMemory(const Ran& ran, uintmax_t inputBytes, uintmax_t outputBytes) {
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

    // Every entry below the folder (the link in is not followed) with the bytes of its files.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
            const std::string name = fs::relative(entry.path(), m_dir.path()).string();
            entries[name] = entry.is_regular_file() && !entry.is_symlink()
                                ? ReadBytes(entry.path().string())
                                : std::string("(not a file)");
        }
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
    TempDir m_dir;
};

void BadInput::RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Workspace work(s_inputs->path());
        auto expected = work.Snapshot();
        const Ran ran = RunProgram(work.path(), row.args, row.limits);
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
        CheckMemory(ran, work.InputBytes(row.args), outputBytes);
#ifndef MAPWELD_SANITIZED
        if (row.memoryAboveMb > 0) {
            const double boundKb =
                2.0 * static_cast<double>(work.InputBytes(row.args) + outputBytes) / 1024 +
                row.memoryAboveMb * 1024;
            EXPECT_LE(static_cast<double>(ran.peakKb), boundKb) << "peak " << ran.peakKb << " KB";
        }
#endif
        std::printf("  %-45s %6.2f s %8ld KB\n", row.what, ran.seconds, ran.peakKb);
    }
}

// ---- the tables ------------------------------------------------------------------------------

TEST_F(BadInput, ImdFiles) {
    const std::string noName = "mapweld: no file gives a module name";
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
        {"1,000,000 sections",
         {"-o", "out.xml", "in/sections.imd"},
         0,
         {},
         "out.xml",
         {"<ModuleData Name=\"Many\""}},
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
    kit.memoryAboveMb = 32;
    RunTable({listed, fits, kit});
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

}  // namespace
