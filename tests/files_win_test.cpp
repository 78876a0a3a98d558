// File access of the Windows build: wide-character paths, replacing a file without ever leaving
// a half-written one (also when the folder cannot be written, the disk fills or the program is
// ended half-way), files held open by another program, devices, and the executable's folder
// beyond the old 260-character limit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imd/imd_loader.h"
#include "multiplying_inputs.h"
#include "platform/files.h"
#include "platform/template_path.h"
#include "platform/wide_win.h"
#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

namespace {

using mapweld::WriteStatus;
namespace fs = std::filesystem;

// The file replaced by what `produce` writes, or by `bytes`, as the export replaces its output.
WriteStatus WriteFileReplacing(const std::string& path, const mapweld::ContentProducer& produce,
                               std::string& reason) {
    return mapweld::WriteFile(path, produce, reason, mapweld::IfExists::Replace);
}

WriteStatus WriteFileReplacing(const std::string& path, std::string_view bytes,
                               std::string& reason) {
    return WriteFileReplacing(
        path,
        [bytes](mapweld::ByteSink& sink) {
            sink.Write(bytes);
            return true;
        },
        reason);
}

// A name no code page but Unicode can write: é is missing from 932, 한 and 😀 from every
// Windows ANSI code page.
const char kUnicodeName[] = u8"é한😀.imd";

bool IsUtf8(const std::string& text) {
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// The names in a folder, to catch temporary files left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    return names;
}

// Every file of a folder with its bytes, to catch a file changed or left behind.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().u8string()] = testutil::ReadBytes(entry.path().u8string());
    return files;
}

// What the program said, with line ends made LF (a redirected stream gets CR LF).
std::string Messages(const testutil::Spawned& run) {
    std::string text;
    for (char c : run.out + run.err) {
        if (c != '\r') text += c;
    }
    return text;
}

// The system's own words for an error, as the program gives them.
std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = text != nullptr ? text : L"";
    LocalFree(text);
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    return mapweld::WideToUtf8(words);
}

const std::string kPrevious = "the previous module file\r\n";

// A folder of inputs for the command line: the Japanese example, whose module a template that
// repeats every placeholder a thousand times makes some ten megabytes large.
class LargeModuleInputs {
  public:
    LargeModuleInputs() {
        for (const char* name : {"instruments.imd", "drums.imd"}) {
            testutil::WriteBytes(
                m_dir.File(name),
                testutil::ReadBytes(testutil::SourceFile(std::string("examples/ja/") + name)));
        }
        testutil::WriteBytes(m_dir.File("thousand.xml"), testutil::ThousandfoldTemplate());
    }
    // The arguments that write the module to `destination`.
    std::vector<std::string> Args(const std::string& destination) const {
        return {"--template", m_dir.File("thousand.xml"),    "-o",
                destination,  m_dir.File("instruments.imd"), m_dir.File("drums.imd")};
    }
    const testutil::TempDir& dir() const { return m_dir; }

  private:
    testutil::TempDir m_dir;
};

// A handle that another program would hold, closed at the end of the test.
struct Held {
    explicit Held(HANDLE h) : handle(h) {}
    ~Held() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle;
};

TEST(FilesWin, ReadsAFileWhoseNameIsOutsideTheCodePage) {
    testutil::TempDir dir;
    const std::string path = dir.File(kUnicodeName);
    testutil::WriteBytes(path, "[IMD]\r\nName=Wide\r\n");
    std::string bytes, reason;
    ASSERT_TRUE(mapweld::ReadWholeFile(path, bytes, reason)) << reason;
    EXPECT_EQ(bytes, "[IMD]\r\nName=Wide\r\n");

    std::unique_ptr<CModuleDef> module;
    EXPECT_TRUE(LoadImdFiles({path}, mapweld::TextOptions(), module));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->m_strName, "Wide");
}

TEST(FilesWin, ReadFailuresGiveTheSystemsReason) {
    testutil::TempDir dir;
    for (const std::string& path :
         {dir.path().u8string(), dir.File("missing.imd"), dir.File(u8"missing\\é.imd")}) {
        std::string bytes = "old", reason;
        EXPECT_FALSE(mapweld::ReadWholeFile(path, bytes, reason)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
        EXPECT_FALSE(reason.empty()) << path;
        EXPECT_TRUE(IsUtf8(reason)) << path;
        EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    }
}

TEST(FilesWin, WritesNewAndReplacedFilesWhole) {
    testutil::TempDir dir;
    for (const char* name : {"new.xml", kUnicodeName}) {
        const std::string path = dir.File(name);
        std::string reason;
        ASSERT_EQ(WriteFileReplacing(path, "first", reason), WriteStatus::Written) << reason;
        EXPECT_EQ(testutil::ReadBytes(path), "first");
        ASSERT_EQ(WriteFileReplacing(path, std::string(100000, 'x'), reason), WriteStatus::Written)
            << reason;
        EXPECT_EQ(testutil::ReadBytes(path), std::string(100000, 'x'));
        ASSERT_EQ(WriteFileReplacing(path, "", reason), WriteStatus::Written) << reason;
        EXPECT_EQ(testutil::ReadBytes(path), "");
    }
    EXPECT_EQ(Names(dir.path()).size(), 2u) << "a temporary file was left behind";
}

// A replaced file keeps what it had of its own: here, being hidden.
TEST(FilesWin, ReplacedFileKeepsItsAttributes) {
    testutil::TempDir dir;
    const std::string path = dir.File("module.xml");
    testutil::WriteBytes(path, "previous");
    const std::wstring wide = mapweld::Utf8ToWide(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    std::string reason;
    ASSERT_EQ(WriteFileReplacing(path, "new", reason), WriteStatus::Written) << reason;
    EXPECT_EQ(testutil::ReadBytes(path), "new");
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"module.xml"});
}

// A destination that cannot be opened now stays as it was, and no temporary file is left.
TEST(FilesWin, DestinationThatCannotBeOpenedStaysUnchanged) {
    struct Row {
        const char* what;
        DWORD access;  // how another program holds the file open (0: it does not)
        DWORD share;
        bool readOnly;
    };
    const Row rows[] = {
        {"held for reading, no write sharing", GENERIC_READ, FILE_SHARE_READ, false},
        {"held for writing, no sharing", GENERIC_WRITE, 0, false},
        {"held with read and write sharing, no delete sharing", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"read-only file", 0, 0, true},
    };
    for (const Row& row : rows) {
        testutil::TempDir dir;
        const std::string path = dir.File("module.xml");
        testutil::WriteBytes(path, "previous");
        const std::wstring wide = mapweld::Utf8ToWide(path);
        if (row.readOnly) SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
        Held other(row.access == 0 ? INVALID_HANDLE_VALUE
                                   : CreateFileW(wide.c_str(), row.access, row.share, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(row.access == 0 || other.handle != INVALID_HANDLE_VALUE) << row.what;

        std::string reason;
        EXPECT_EQ(WriteFileReplacing(path, "new", reason), WriteStatus::OpenFailed) << row.what;
        EXPECT_FALSE(reason.empty()) << row.what;
        EXPECT_TRUE(IsUtf8(reason)) << row.what;
        if (other.handle != INVALID_HANDLE_VALUE) CloseHandle(other.handle);
        other.handle = INVALID_HANDLE_VALUE;
        EXPECT_EQ(testutil::ReadBytes(path), "previous") << row.what;
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"module.xml"}) << row.what;
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(FilesWin, MissingFolderOrAFolderIsNotOpened) {
    testutil::TempDir dir;
    for (const std::string& path : {dir.File("missing\\module.xml"), dir.path().u8string()}) {
        std::string reason;
        EXPECT_EQ(WriteFileReplacing(path, "x", reason), WriteStatus::OpenFailed) << path;
        EXPECT_FALSE(reason.empty()) << path;
    }
    EXPECT_TRUE(Names(dir.path()).empty());
}

// A device is written as it is, not replaced by a file of that name.
TEST(FilesWin, DeviceIsWrittenDirectly) {
    testutil::TempDir dir;
    const std::wstring before = fs::current_path().wstring();
    fs::current_path(dir.path());
    std::string reason;
    const WriteStatus status = WriteFileReplacing("NUL", "to nowhere", reason);
    const std::vector<std::string> left = Names(dir.path());
    fs::current_path(before);
    EXPECT_EQ(status, WriteStatus::Written) << reason;
    EXPECT_TRUE(left.empty());
}

// Files over the limit are refused by their size, before anything is read.
TEST(FilesWin, ReadingStopsAtTheLimit) {
    testutil::TempDir dir;
    const std::string path = dir.File("big.imd");
    testutil::WriteBytes(path, std::string(1001, 'x'));
    std::string bytes, reason;
    EXPECT_FALSE(mapweld::ReadWholeFile(path, bytes, reason, 1000));
    EXPECT_EQ(reason, mapweld::TooLargeReason(1000));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(mapweld::ReadWholeFile(path, bytes, reason, 1001)) << reason;
    EXPECT_EQ(bytes.size(), 1001u);
}

// An input that never ends (under Wine, Z:\\dev\\zero is the system's /dev/zero, a device whose
// size says nothing): refused as a device at once, with nothing read or kept.
TEST(FilesWin, EndlessInputIsNotRead) {
    const std::string zero = "Z:\\dev\\zero";
    if (!testutil::CanOpen(zero)) GTEST_SKIP() << "no " << zero << " (the tests run under Wine)";
    std::string bytes = "old", reason;
    EXPECT_FALSE(mapweld::ReadWholeFile(zero, bytes, reason, 1 << 20));
    EXPECT_EQ(reason, mapweld::NotAFileReason("a device"));
    EXPECT_TRUE(bytes.empty());
}

// Only files are read: a pipe whose writer never writes, or a device, is refused at once rather
// than waited on.
TEST(FilesWin, PipesAndDevicesAreNotRead) {
    const std::wstring name =
        L"\\\\.\\pipe\\mapweld-test-" + std::to_wstring(GetCurrentProcessId());
    Held server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 4096, 4096, 0, nullptr));
    ASSERT_NE(server.handle, INVALID_HANDLE_VALUE) << SystemText(GetLastError());
    const struct {
        std::string path;
        std::string reason;
    } rows[] = {
        {mapweld::WideToUtf8(name), mapweld::NotAFileReason("a named pipe")},
        {"NUL", mapweld::NotAFileReason("a device")},
    };
    for (const auto& row : rows) {
        std::string bytes = "old", reason;
        EXPECT_FALSE(mapweld::ReadWholeFile(row.path, bytes, reason)) << row.path;
        EXPECT_EQ(reason, row.reason) << row.path;
        EXPECT_TRUE(bytes.empty()) << row.path;
    }
}

// A file cut short and written again, over and over, while it is read: each read gives the whole
// file as it was at one moment, or fails with that reason, and within a bounded number of reads
// one falls on a change.
TEST(FilesWin, FileThatChangesWhileItIsRead) {
    testutil::TempDir dir;
    const std::string path = dir.File("changing.imd");
    std::string content(16 << 20, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    testutil::WriteBytes(path, content);
    const std::wstring wide = mapweld::Utf8ToWide(path);
    Held writer(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE) << SystemText(GetLastError());
    std::atomic<bool> done{false};
    std::thread changing([&] {
        const size_t half = content.size() / 2;
        while (!done) {
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(half);
            SetFilePointerEx(writer.handle, at, nullptr, FILE_BEGIN);
            SetEndOfFile(writer.handle);
            DWORD written = 0;
            WriteFile(writer.handle, content.data() + half, static_cast<DWORD>(half), &written,
                      nullptr);
        }
    });
    int changed = 0, whole = 0;
    for (int attempt = 0; attempt < 200 && changed == 0; ++attempt) {
        std::string bytes, reason;
        if (mapweld::ReadWholeFile(path, bytes, reason)) {
            // The file as it was at one moment: at least half of it, as it is written.
            EXPECT_TRUE(bytes.size() >= content.size() / 2 &&
                        content.compare(0, bytes.size(), bytes) == 0)
                << bytes.size() << " bytes";
            ++whole;
        } else {
            EXPECT_EQ(reason, mapweld::ChangedWhileReadReason());
            ++changed;
        }
    }
    done = true;
    changing.join();
    EXPECT_GT(changed, 0) << "no read noticed a change in " << whole << " reads";
}

// Keep: a file that is there stays as it is; a missing one is created.
TEST(FilesWin, KeepLeavesAnExistingFile) {
    testutil::TempDir dir;
    const std::string path = dir.File("module.xml");
    const auto produce = [](mapweld::ByteSink& sink) { return sink.Write("new"); };
    std::string reason;
    EXPECT_EQ(mapweld::WriteFile(path, produce, reason, mapweld::IfExists::Keep),
              WriteStatus::Written)
        << reason;
    EXPECT_EQ(testutil::ReadBytes(path), "new");
    testutil::WriteBytes(path, "previous");
    EXPECT_EQ(mapweld::WriteFile(path, produce, reason, mapweld::IfExists::Keep),
              WriteStatus::OpenFailed);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(testutil::ReadBytes(path), "previous");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"module.xml"});
}

// A name as long as a name may be (255 UTF-16 units) is written and replaced: the temporary name
// is short.
TEST(FilesWin, LongestFileName) {
    testutil::TempDir dir;
    const std::string name = std::string(251, 'n') + ".xml";
    const std::string path = dir.File(name);
    std::string reason;
    for (const char* content : {"first", "second"}) {
        ASSERT_EQ(WriteFileReplacing(path, content, reason), WriteStatus::Written) << reason;
        EXPECT_EQ(testutil::ReadBytes(path), content);
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
}

// A producer that gives up or throws leaves the previous file and no temporary file.
TEST(FilesWin, ProducerThatStopsLeavesNothing) {
    testutil::TempDir dir;
    const std::string path = dir.File("module.xml");
    testutil::WriteBytes(path, "previous");
    std::string reason;
    EXPECT_EQ(WriteFileReplacing(
                  path,
                  [](mapweld::ByteSink& sink) {
                      sink.Write(std::string(200000, 'x'));
                      return false;
                  },
                  reason),
              WriteStatus::Abandoned);
    EXPECT_THROW(WriteFileReplacing(
                     path,
                     [](mapweld::ByteSink& sink) -> bool {
                         sink.Write(std::string(200000, 'x'));
                         throw std::runtime_error("stop");
                     },
                     reason),
                 std::runtime_error);
    EXPECT_EQ(testutil::ReadBytes(path), "previous");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"module.xml"});
}

// A folder where nothing can be created, though the file in it can be written in place, and a
// disk that fills half-way: the previous file is never written in place, so it stays whole, and
// nothing is left beside it. Wine runs the tests as root, where they cannot mount: when it runs as
// root, scripts/test-windows.sh prepares both places and names them in these variables (paths on
// drive Z:), and unmounts them afterwards.
TEST(FilesWin, FolderThatCannotBeWrittenAndFullDisk) {
    struct Row {
        const char* what;
        const char* variable;  // names the prepared folder; module.xml in it is the destination
        const char* failure;   // the program's first line
        std::string reason;    // how the second line goes on after the destination's path
    };
    const Row rows[] = {
        {"a folder that cannot be written, holding a file that can",
         "MAPWELD_TEST_UNWRITABLE_FOLDER", msg::kDestinationNotOpened,
         "the folder cannot be written ("},
        {"a disk that fills", "MAPWELD_TEST_SMALL_DISK", msg::kWriteFailed,
         SystemText(ERROR_DISK_FULL)},
    };
    const LargeModuleInputs inputs;
    std::string skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const char* prepared = std::getenv(row.variable);
        if (prepared == nullptr || *prepared == '\0') {
            skipped += std::string(skipped.empty() ? "" : "; ") + row.what + ": " + row.variable +
                       " is not set";
            continue;
        }
        const fs::path folder = fs::u8path(prepared);
        const std::string destination = (folder / "module.xml").u8string();
        testutil::WriteBytes(destination, kPrevious);
        const auto before = Snapshot(folder);
        ASSERT_EQ(before.at("module.xml"), kPrevious) << "the prepared file cannot be written";

        testutil::SpawnOptions options;
        options.workingFolder = inputs.dir().path().u8string();
        options.timeLimit = testutil::kStuckAfterSeconds;
        const testutil::Spawned run =
            testutil::Spawn(testutil::CommandLineProgram(), inputs.Args(destination), options);
        ASSERT_TRUE(run.started) << run.error;
        const std::string messages = Messages(run);
        EXPECT_EQ(run.status, 1) << messages;
        EXPECT_NE(messages.find(std::string("mapweld: ") + row.failure +
                                "\nmapweld: " + destination + ": " + row.reason),
                  std::string::npos)
            << messages;
        EXPECT_EQ(Snapshot(folder), before);
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped
                     << " (scripts/test-windows.sh prepares the places when it runs as root and "
                        "may mount)";
    }
}

// This test program ends itself half-way through a write (as the command line's Ctrl+C handler
// ends it) when started with this option.
constexpr char kEndWhileWriting[] = "--end-while-writing";

// This test program, which doubles as the programs the tests below start.
std::string Self() {
    std::vector<wchar_t> self(32768);
    GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return mapweld::WideToUtf8(self.data());
}

// Started with this option, this test program runs the command line with the arguments that
// follow on a console of its own, presses Ctrl+C there after the given seconds, and prints the
// command line's exit status on a line, then what it wrote on standard error. A console control
// event reaches only the programs of one console, and under Wine the tests have none.
constexpr char kCtrlCAfter[] = "--ctrl-c-after";

BOOL WINAPI StayOnCtrlC(DWORD) { return TRUE; }

int PressCtrlCAfter(double seconds, const std::vector<std::string>& args) {
    FreeConsole();
    if (!AllocConsole()) {
        std::printf("-1\nno console of its own: error %lu\n", GetLastError());
        return 1;
    }
    SetConsoleCtrlHandler(StayOnCtrlC, TRUE);
    testutil::Running running = testutil::Start(testutil::CommandLineProgram(), args);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::printf("-1\nCtrl+C not sent: error %lu\n", GetLastError());
        return 1;
    }
    const testutil::Spawned run = running.Wait();
    std::printf("%d\n%s", run.started ? run.status : -1, (run.error + run.err).c_str());
    return 0;
}

// A program ended while it writes leaves the previous file or the whole new one, and no
// temporary file: the temporary file is deleted with its handle from the call after its creation
// until the commit, a few calls before it takes the destination's place. First this program, ending
// itself half-way; then the command line, ended from outside by TerminateProcess (what `kill -9` is
// on Linux) and stopped by Ctrl+C (its handler ends it) at random moments of a large write, many
// times.
TEST(FilesWin, ProgramEndedWhileWritingLeavesNothing) {
    {
        testutil::TempDir dir;
        const std::string path = dir.File("module.xml");
        testutil::WriteBytes(path, "previous");
        const testutil::Spawned run = testutil::Spawn(Self(), {kEndWhileWriting, path});
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(testutil::ReadBytes(path), "previous");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"module.xml"});
    }

    // The new module, and how long a run takes once Wine has started programs before: the
    // shortest of a few whole runs, which must all write the same bytes.
    const LargeModuleInputs inputs;
    testutil::TempDir reference;
    const std::string referencePath = reference.File("module.xml");
    std::string complete;
    double seconds = 1e9;
    for (int run = 0; run < 3; ++run) {
        const testutil::Spawned whole =
            testutil::Spawn(testutil::CommandLineProgram(), inputs.Args(referencePath));
        ASSERT_EQ(whole.status, 0) << Messages(whole);
        const std::string written = testutil::ReadBytes(referencePath);
        if (run == 0) complete = written;
        ASSERT_EQ(written, complete) << "run " << run << " wrote other bytes";
        seconds = (std::min)(seconds, whole.seconds);
    }
    ASSERT_GT(complete.size(), 1000000u);

    // Most stops fall around the end, where the file takes the destination's place.
    std::mt19937 random(10);
    std::uniform_real_distribution<double> when(seconds * 0.3, seconds * 1.3);
    constexpr unsigned kTerminated = 137;  // the status a shell shows for `kill -9`
    const struct {
        const char* name;
        bool ctrlC;  // false: TerminateProcess
        int attempts;
    } stops[] = {{"TerminateProcess", false, 40}, {"Ctrl+C", true, 12}};
    std::map<std::string, int> outcomes;
    double earliest = 1e9, latest = 0;
    for (const auto& stop : stops) {
        for (int attempt = 0; attempt < stop.attempts; ++attempt) {
            testutil::TempDir dir;
            const std::string path = dir.File("module.xml");
            testutil::WriteBytes(path, kPrevious);
            const double delay = when(random);
            bool writing = false;
            testutil::Spawned run;
            if (stop.ctrlC) {
                std::vector<std::string> args = {kCtrlCAfter, std::to_string(delay)};
                for (const std::string& arg : inputs.Args(path)) args.push_back(arg);
                const testutil::Spawned pressed = testutil::Spawn(Self(), args);
                ASSERT_TRUE(pressed.started) << pressed.error;
                const size_t lineEnd = pressed.out.find('\n');
                run.started = true;
                run.status = std::atoi(pressed.out.substr(0, lineEnd).c_str());
                run.err = lineEnd == std::string::npos ? "" : pressed.out.substr(lineEnd + 1);
                ASSERT_NE(run.status, -1) << run.err;
            } else {
                testutil::Running running =
                    testutil::Start(testutil::CommandLineProgram(), inputs.Args(path));
                std::this_thread::sleep_for(std::chrono::duration<double>(delay));
                // A file beside the destination is the temporary one: the program is writing.
                writing = Names(dir.path()).size() > 1;
                running.Terminate(kTerminated);
                run = running.Wait();
                ASSERT_TRUE(run.started) << run.error;
            }
            const std::string ended = !stop.ctrlC && run.status == static_cast<int>(kTerminated)
                                          ? "terminated"
                                          : "status " + std::to_string(run.status);
            SCOPED_TRACE(std::string(stop.name) + ", attempt " + std::to_string(attempt) + ", " +
                         ended + " after " + std::to_string(delay) + " s\n" + Messages(run));
            auto left = Snapshot(dir.path());
            const auto destination = left.find("module.xml");
            ASSERT_NE(destination, left.end()) << "the destination is gone";
            const std::string out = destination->second;
            EXPECT_TRUE(out == kPrevious || out == complete) << out.size() << " bytes";
            left.erase(destination);
            // Ended within the few calls of the commit, after the new file stopped being deleted
            // with its handle and before its rename: the whole new module stays under its
            // temporary name beside the previous file. Anything else left is a fault.
            const bool withinCommit = left.size() == 1 && out == kPrevious &&
                                      left.begin()->first.rfind("~mapweld-", 0) == 0 &&
                                      left.begin()->second == complete;
            // Ended between the two calls that make the temporary file and mark it to be deleted
            // with its handle: it stays, empty, beside the previous file.
            const bool withinCreation = left.size() == 1 && out == kPrevious &&
                                        left.begin()->first.rfind("~mapweld-", 0) == 0 &&
                                        left.begin()->second.empty();
            if (!left.empty() && !withinCommit && !withinCreation) {
                for (const auto& [name, bytes] : left)
                    ADD_FAILURE() << "left behind: " << name << ", " << bytes.size() << " bytes";
            }
            if (stop.ctrlC) {
                // Stopped by its handler (1, with a message), before it had one (the system's
                // status for Ctrl+C), or too late (0).
                EXPECT_TRUE(
                    run.status == 0 || run.status == static_cast<int>(STATUS_CONTROL_C_EXIT) ||
                    (run.status == 1 &&
                     Messages(run).find("mapweld: interrupted (Ctrl+C)") != std::string::npos));
            } else if (run.status != static_cast<int>(kTerminated)) {
                EXPECT_EQ(run.status, 0);  // too late to stop it, it ended by itself
            }
            ++outcomes[std::string(stop.name) + ": " + (out == complete ? "new, " : "previous, ") +
                       ended + (writing ? " while writing" : "") +
                       (withinCommit ? ", the new one left under its temporary name" : "") +
                       (withinCreation ? ", an empty temporary file left" : "")];
            earliest = (std::min)(earliest, delay);
            latest = (std::max)(latest, delay);
        }
    }
    std::printf("  a whole run takes %.2f s; stopped after %.2f to %.2f s\n", seconds, earliest,
                latest);
    for (const auto& [what, count] : outcomes) std::printf("  %-40s %d\n", what.c_str(), count);
}

// The executable's folder, from a copy of this test program in a folder with a long path.
constexpr char kPrintFolder[] = "--print-executable-folder";

std::wstring WithoutLongPrefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
    return path;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Runs a copy of this program from a folder `length` characters long, or longer; returns what it
// printed on a pipe, or an error.
struct CopyRun {
    bool started = false;
    std::string error;
    std::wstring folder;
    std::string output;
};

CopyRun RunCopyInLongFolder(const fs::path& root, size_t length) {
    CopyRun run;
    std::wstring deep = L"\\\\?\\" + root.wstring();
    while (deep.size() < length) {
        deep += L"\\a-long-folder-name-" + std::to_wstring(deep.size());
        if (!CreateDirectoryW(deep.c_str(), nullptr)) {
            run.error = "cannot make a folder: error " + std::to_string(GetLastError());
            return run;
        }
    }
    run.folder = deep;
    const std::wstring copy = deep + L"\\files_win_test.exe";
    if (!CopyFileW(mapweld::Utf8ToWide(Self()).c_str(), copy.c_str(), FALSE)) {
        run.error = "cannot copy the program: error " + std::to_string(GetLastError());
        return run;
    }
    testutil::SpawnOptions options;
    options.output = testutil::Output::Pipe;
    const testutil::Spawned ran =
        testutil::Spawn(mapweld::WideToUtf8(copy), {kPrintFolder}, options);
    run.started = ran.started;
    run.error = ran.error;
    run.output = ran.out;
    DeleteFileW(copy.c_str());
    return run;
}

TEST(FilesWin, ExecutableFolderHasNoLengthLimit) {
    for (size_t length : {200, 400}) {
        testutil::TempDir dir;
        const CopyRun run = RunCopyInLongFolder(dir.path(), length);
        // TempDir cannot remove a tree this deep: empty it from the bottom.
        for (std::wstring deep = run.folder; deep.size() > dir.path().wstring().size() + 4;
             deep.erase(deep.rfind(L'\\'))) {
            RemoveDirectoryW(deep.c_str());
        }
        if (!run.started && length > MAX_PATH && UnderWine()) {
            // Wine starts no program from a path longer than MAX_PATH (ERROR_PATH_NOT_FOUND).
            std::cout << "[  SKIPPED ] a folder of " << run.folder.size()
                      << " characters: Wine cannot start a program there (" << run.error << ")\n";
            continue;
        }
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(WithoutLongPrefix(mapweld::Utf8ToWide(run.output)),
                  WithoutLongPrefix(run.folder));
    }
}

}  // namespace

// The test program doubles as the program that reports its own folder (see above).
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kEndWhileWriting) {
        std::string reason;
        WriteFileReplacing(
            argv[2],
            [](mapweld::ByteSink& sink) -> bool {
                // More than the file layer's buffer holds, so that part of it is in the file.
                sink.Write(std::string(size_t(1) << 20, 'x'));
                ExitProcess(3);
            },
            reason);
        return 1;
    }
    if (argc >= 4 && std::string(argv[1]) == kCtrlCAfter)
        return PressCtrlCAfter(std::atof(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    if (argc == 2 && std::string(argv[1]) == kPrintFolder) {
        std::string folder, reason;
        if (!mapweld::FindExecutableFolder(folder, reason)) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return 1;
        }
        std::fwrite(folder.data(), 1, folder.size(), stdout);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
