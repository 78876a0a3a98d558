// The benchmark: generates imd sets of about 10k, 40k and 160k entries, an .ins file and a MIDNAM
// file of 50,000 patches, and runs the whole mapweld program on each, interleaved with the floor
// program (floor.cpp: read the input, scan its lines, write twice its size, fsync, rename) on the
// same bytes, best of several runs. It prints the times, their ratio, the time per entry, the
// peak memory against input plus output, and how the inputs that multiply end. Not part of the
// tests.
//
// An entry is one line that the loader files: an N or D entry of a map section or a key of a
// drum key section. Each set is two files, as real modules come: one with instrument maps of
// 128 programs and several banks each, one with drum kits of 128 named keys.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/multiplying_inputs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPrograms = 128;
constexpr int kBanksPerProgram = 4;
constexpr int kKeys = 128;

// Shift-JIS name parts, some with a trail byte 0x5C: ソフト, ピアノ, 表現, キット, 能.
constexpr const char kSoft[] = "\x83\x5C\x83\x74\x83\x67";
constexpr const char kPiano[] = "\x83\x73\x83\x41\x83\x6D";
constexpr const char kExpressive[] = "\x95\x5C\x8C\xBB";
constexpr const char kKit[] = "\x83\x4C\x83\x62\x83\x67";
constexpr const char kNoh[] = "\x94\x5C";

struct SetShape {
    int instrumentMaps;
    int drumKits;
};

struct Generated {
    std::vector<std::string> paths;
    long long entries = 0;
    long long bytes = 0;
};

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Generated Generate(const fs::path& folder, const SetShape& shape) {
    Generated set;
    std::string text;
    char line[256];

    // The instrument file: maps of 128 programs with several banks each.
    text = "[IMD]\r\nName=Bench " + std::string(kSoft) + "\r\n";
    for (int m = 0; m < shape.instrumentMaps; ++m) {
        std::snprintf(line, sizeof(line), "%d=Map%d\r\n", m + 1, m);
        text += line;
    }
    for (int m = 0; m < shape.instrumentMaps; ++m) {
        std::snprintf(line, sizeof(line), "\r\n[Map%d]\r\nName=%s Map %d\r\n", m, kSoft, m);
        text += line;
        int key = 1;
        for (int pc = 0; pc < kPrograms; ++pc) {
            for (int b = 0; b < kBanksPerProgram; ++b) {
                std::snprintf(line, sizeof(line), "%d=N,%d,%d,%d,%s %s %d-%d\r\n", key++, b * 8,
                              m % 4, pc, kPiano, kExpressive, pc, b);
                text += line;
                ++set.entries;
            }
        }
    }
    WriteText(folder / "instruments.imd", text);
    set.paths.push_back((folder / "instruments.imd").string());
    set.bytes += static_cast<long long>(text.size());

    // The drum file: kits of 128 keys, at most 128 kits per drum map.
    const int drumMaps = (shape.drumKits + kPrograms - 1) / kPrograms;
    text = "[IMD]\r\nName=Bench " + std::string(kSoft) + "\r\n";
    for (int d = 0; d < drumMaps; ++d) {
        std::snprintf(line, sizeof(line), "%d=Drums%d\r\n", d + 1, d);
        text += line;
    }
    for (int d = 0; d < drumMaps; ++d) {
        std::snprintf(line, sizeof(line), "\r\n[Drums%d]\r\nName=Drum Map %d\r\n", d, d);
        text += line;
        for (int k = d * kPrograms; k < std::min(shape.drumKits, (d + 1) * kPrograms); ++k) {
            std::snprintf(line, sizeof(line), "%d=D,-,-,%d,Kit%d\r\n", k + 1, k % kPrograms, k);
            text += line;
            ++set.entries;
        }
    }
    for (int k = 0; k < shape.drumKits; ++k) {
        std::snprintf(line, sizeof(line), "\r\n[Kit%d]\r\nName=%s %d\r\n", k, kKit, k);
        text += line;
        for (int n = 0; n < kKeys; ++n) {
            std::snprintf(line, sizeof(line), "%d=%s Drum %d\r\n", n, kNoh, n);
            text += line;
            ++set.entries;
        }
    }
    WriteText(folder / "drums.imd", text);
    set.paths.push_back((folder / "drums.imd").string());
    set.bytes += static_cast<long long>(text.size());
    return set;
}

// A run of a program: wall-clock time, peak resident memory, exit status, first error line.
struct Ran {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: what the program itself took
    double peakMb = 0;
    int status = -1;
    std::string firstError;
};

Ran Run(const std::vector<std::string>& args, const fs::path& errorFile) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Ran ran;
    // Spawned without a copy of this process, so that the peak memory is the program's alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (pid > 0) wait4(pid, &status, 0, &usage);
    ran.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ran.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    ran.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream err(errorFile);
    std::getline(err, ran.firstError);
    std::string line;
    // The first line says what failed, the second why: show both.
    if (std::getline(err, line)) ran.firstError += " / " + line;
    return ran;
}

std::string Concatenated(const std::vector<std::string>& paths) {
    std::string all;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// Writes an .ins file of about `patches` patches: instrument definitions of 8 banks each, every
// bank a patch list of 128 names of its own, and a drum definition of 128 kits sharing one key
// list. Written as it is made, so that this process never holds the text: a spawned program's
// peak memory is never below what this process holds when it starts it. Returns its size.
long long WriteInsOfPatches(const fs::path& path, int patches, long long& entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string definitions = ".Instrument Definitions\r\n";  // a few KB
    char line[256];
    out << ".Patch Names\r\n";
    const int banks = (patches + kPrograms - 1) / kPrograms;
    for (int b = 0; b < banks; ++b) {
        out << "\r\n[Bank " << b << "]\r\n";
        for (int pc = 0; pc < kPrograms; ++pc) {
            std::snprintf(line, sizeof(line), "%d=%s %s %d-%d\r\n", pc, kPiano, kExpressive, pc, b);
            out << line;
            ++entries;
        }
        if (b % 8 == 0) {
            std::snprintf(line, sizeof(line), "\r\n[%s %d]\r\n", kSoft, b / 8);
            definitions += line;
        }
        std::snprintf(line, sizeof(line), "Patch[%d]=Bank %d\r\n", (b % 8) * 128 + b / 8, b);
        definitions += line;
    }
    out << "\r\n[Kits]\r\n";
    for (int pc = 0; pc < kPrograms; ++pc) {
        std::snprintf(line, sizeof(line), "%d=%s %d\r\n", pc, kKit, pc);
        out << line;
        ++entries;
    }
    out << ".Note Names\r\n\r\n[Keys]\r\n";
    for (int n = 0; n < kKeys; ++n) {
        std::snprintf(line, sizeof(line), "%d=%s Drum %d\r\n", n, kNoh, n);
        out << line;
        ++entries;
    }
    definitions += "\r\n[Drums]\r\nPatch[*]=Kits\r\nDrum[*,*]=1\r\nKey[*,*]=Keys\r\n";
    out << definitions;
    out.close();
    return static_cast<long long>(fs::file_size(path));
}

// A MIDNAM file of `patches` patches: one device whose one channel name set has banks of 125
// patches each, every bank with its own list and bank select, names in Japanese (UTF-8), and
// every 50th patch a drum kit of a 61-key note list.
std::string MidnamOf(int patches) {
    const std::string piano = "\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E";  // ピアノ
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n"
        "<MasterDeviceNames>\n<Manufacturer>Bench</Manufacturer>\n<Model>Synth</Model>\n"
        "<ChannelNameSet Name=\"All\">\n";
    constexpr int kPerBank = 125;
    for (int bank = 0; bank * kPerBank < patches; ++bank) {
        text += "<PatchBank Name=\"Bank " + std::to_string(bank) +
                "\">\n<MIDICommands><ControlChange Control=\"0\" Value=\"" +
                std::to_string(bank / 128) + "\"/><ControlChange Control=\"32\" Value=\"" +
                std::to_string(bank % 128) + "\"/></MIDICommands>\n<PatchNameList Name=\"List " +
                std::to_string(bank) + "\">\n";
        for (int p = 0; p < kPerBank && bank * kPerBank + p < patches; ++p) {
            const int n = bank * kPerBank + p;
            text += "<Patch Number=\"" + std::to_string(p + 1) + "\" Name=\"" + piano + " " +
                    std::to_string(n) + "\" ProgramChange=\"" + std::to_string(p) + "\"";
            text += n % 50 == 0 ? "><UsesNoteNameList Name=\"Kit\"/></Patch>\n" : "/>\n";
        }
        text += "</PatchNameList>\n</PatchBank>\n";
    }
    text += "</ChannelNameSet>\n<NoteNameList Name=\"Kit\">\n";
    for (int key = 35; key <= 95; ++key)
        text += "<Note Number=\"" + std::to_string(key) + "\" Name=\"Drum " + std::to_string(key) +
                "\"/>\n";
    return text + "</NoteNameList>\n</MasterDeviceNames>\n</MIDINameDocument>\n";
}

// The inputs that multiply, as the bad-input tests make them.
using testutil::ListedMap;
using testutil::SharedKit;

}  // namespace

extern char** environ;

int main(int argc, char** argv) {
    const fs::path programs = fs::absolute(fs::path(argc > 0 ? argv[0] : "x")).parent_path();
    const std::string mapweld = (programs / "mapweld").string();
    const std::string floorProgram = (programs / "mapweld_floor").string();
    const std::string templatePath = (programs / "template.xml").string();
    for (const std::string& needed : {mapweld, floorProgram, templatePath}) {
        if (!fs::exists(needed)) {
            std::fprintf(stderr, "%s is missing: build the targets mapweld_cli and mapweld_floor\n",
                         needed.c_str());
            return 1;
        }
    }
    const fs::path folder =
        fs::temp_directory_path() / ("mapweld-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path errors = folder / "stderr.txt";
    const std::string output = (folder / "out.xml").string();

    double loadAverage = 0;
    if (getloadavg(&loadAverage, 1) == 1 && loadAverage > 0.5) {
        std::printf(
            "load average %.1f: the machine is busy; the runs are interleaved, so both\n"
            "programs see the same load, but the times may be noisy\n\n",
            loadAverage);
    }

    constexpr int kRuns = 7;
    bool insOk = true;
    // An .ins file of 50,000 patches against the floor on the same bytes, measured before the imd
    // sets have grown this process.
    double insRatio = 0;
    double insMemory = 0;
    double insAbove = 0;  // MB above 2 x (input + output), as the imd sets count it
    {
        long long entries = 0;
        const std::string ins = (folder / "patches.ins").string();
        const long long insBytes = WriteInsOfPatches(ins, 50000, entries);
        const std::vector<std::string> convert = {mapweld, "--template", templatePath,
                                                  "-o",    output,       ins};
        const std::vector<std::string> floorRun = {floorProgram, ins, output + ".floor"};
        double best = 1e9, bestFloor = 1e9, bestCpu = 1e9, bestFloorCpu = 1e9, peakMb = 0;
        for (int run = 0; run < kRuns && insOk; ++run) {
            const Ran ran = Run(convert, errors);
            const Ran floorRan = Run(floorRun, errors);
            if (ran.status != 0 || floorRan.status != 0) {
                std::fprintf(stderr, "an .ins run failed: %s\n", ran.firstError.c_str());
                insOk = false;
            }
            best = std::min(best, ran.seconds);
            bestFloor = std::min(bestFloor, floorRan.seconds);
            bestCpu = std::min(bestCpu, ran.cpuSeconds);
            bestFloorCpu = std::min(bestFloorCpu, floorRan.cpuSeconds);
            peakMb = std::max(peakMb, ran.peakMb);
        }
        if (insOk) {
            const double outMb = static_cast<double>(fs::file_size(output)) / (1 << 20);
            const double inMb = static_cast<double>(insBytes) / (1 << 20);
            insRatio = best / bestFloor;
            insMemory = peakMb / (inMb + outMb);
            insAbove = peakMb - 2 * (inMb + outMb);
            std::printf(
                ".ins of 50,000 patches (%lld entries): %.2f MB in, %.2f MB out; mapweld %.1f "
                "ms, "
                "floor %.1f ms, ratio %.2f (cpu %.1f / %.1f ms, %.2f); peak %.1f MB, %.2f x "
                "(input + output)\n\n",
                entries, static_cast<double>(insBytes) / 1e6,
                static_cast<double>(fs::file_size(output)) / 1e6, best * 1e3, bestFloor * 1e3,
                insRatio, bestCpu * 1e3, bestFloorCpu * 1e3, bestCpu / bestFloorCpu, peakMb,
                insMemory);
        }
    }

    // About 10k, 40k and 160k entries: 512 entries per instrument map, 129 per drum kit.
    const SetShape shapes[] = {{16, 14}, {64, 56}, {256, 224}};
    std::printf("%8s %7s %7s %11s %9s %6s %9s %7s %9s %8s %9s %5s\n", "entries", "imd MB", "xml MB",
                "mapweld ms", "floor ms", "ratio", "ns/entry", "cpu ms", "floor cpu", "peak MB",
                "in+out MB", "x");
    std::vector<double> perEntry, ratios, memory, cpuRatios;
    bool ok = true;
    for (const SetShape& shape : shapes) {
        const Generated set = Generate(folder, shape);
        const std::string joined = (folder / "joined.imd").string();
        WriteText(joined, Concatenated(set.paths));
        std::vector<std::string> convert = {mapweld, "--template", templatePath, "-o", output};
        convert.insert(convert.end(), set.paths.begin(), set.paths.end());
        const std::vector<std::string> floorRun = {floorProgram, joined, output + ".floor"};
        Ran best, bestFloor;
        best.seconds = bestFloor.seconds = 1e9;
        double bestCpu = 1e9, bestFloorCpu = 1e9, peakMb = 0;
        for (int run = 0; run < kRuns; ++run) {
            // Interleaved, so that both programs meet the same load on the machine.
            const Ran ran = Run(convert, errors);
            const Ran floorRan = Run(floorRun, errors);
            if (ran.status != 0 || floorRan.status != 0) {
                std::fprintf(stderr, "a run failed: %s\n", ran.firstError.c_str());
                ok = false;
                break;
            }
            if (ran.seconds < best.seconds) best = ran;
            if (floorRan.seconds < bestFloor.seconds) bestFloor = floorRan;
            bestCpu = std::min(bestCpu, ran.cpuSeconds);
            bestFloorCpu = std::min(bestFloorCpu, floorRan.cpuSeconds);
            peakMb = std::max(peakMb, ran.peakMb);
        }
        if (!ok) break;
        const double outMb = static_cast<double>(fs::file_size(output)) / (1 << 20);
        const double inMb = static_cast<double>(set.bytes) / (1 << 20);
        perEntry.push_back(best.seconds / static_cast<double>(set.entries) * 1e9);
        ratios.push_back(best.seconds / bestFloor.seconds);
        memory.push_back(peakMb - 2 * (inMb + outMb));
        cpuRatios.push_back(bestCpu / bestFloorCpu);
        std::printf("%8lld %7.2f %7.2f %11.1f %9.1f %6.2f %9.1f %7.1f %9.1f %8.1f %9.1f %5.2f\n",
                    set.entries, static_cast<double>(set.bytes) / 1e6,
                    static_cast<double>(fs::file_size(output)) / 1e6, best.seconds * 1e3,
                    bestFloor.seconds * 1e3, ratios.back(), perEntry.back(), bestCpu * 1e3,
                    bestFloorCpu * 1e3, peakMb, inMb + outMb, peakMb / (inMb + outMb));
    }

    // A MIDNAM file of 50,000 patches, against the floor on the same bytes.
    std::printf(
        "\nMIDNAM of 50,000 patches (goal: at most 2 x the floor, memory at most 2 x (input + "
        "output))\n");
    struct Definitions {
        const char* what;
        std::string text;
    } definitions[] = {{"MIDNAM", MidnamOf(50000)}};
    bool definitionsMet = true;
    for (const Definitions& input : definitions) {
        const std::string path = (folder / "definitions.midnam").string();
        WriteText(path, input.text);
        Ran best, bestFloor;
        best.seconds = bestFloor.seconds = 1e9;
        double peakMb = 0;
        for (int run = 0; run < kRuns && ok; ++run) {
            const Ran ran = Run({mapweld, "--template", templatePath, "-o", output, path}, errors);
            const Ran floorRan = Run({floorProgram, path, output + ".floor"}, errors);
            if (ran.status != 0 || floorRan.status != 0) {
                std::fprintf(stderr, "a run failed: %s\n", ran.firstError.c_str());
                ok = false;
            }
            if (ran.seconds < best.seconds) best = ran;
            if (floorRan.seconds < bestFloor.seconds) bestFloor = floorRan;
            peakMb = std::max(peakMb, ran.peakMb);
        }
        if (!ok) break;
        const double inMb = static_cast<double>(input.text.size()) / (1 << 20);
        const double outMb = static_cast<double>(fs::file_size(output)) / (1 << 20);
        const double ratio = best.seconds / bestFloor.seconds;
        const bool met = ratio <= 2 && peakMb <= 2 * (inMb + outMb);
        definitionsMet = definitionsMet && met;
        std::printf(
            "  %-8s %6.2f MB in, %6.2f MB out: %7.1f ms, floor %6.1f ms, ratio %.2f; "
            "peak %.1f MB = %.2f x (in + out): %s\n",
            input.what, inMb, outMb, best.seconds * 1e3, bestFloor.seconds * 1e3, ratio, peakMb,
            peakMb / (inMb + outMb), met ? "met" : "NOT met");
    }

    std::printf("\ninputs that multiply (goal: each ends within 10 s and 1.5 GB)\n");
    struct Multiplying {
        const char* what;
        std::string text;
    } inputs[] = {
        {"one 10,000-entry map listed 10,000 times", ListedMap(10000)},
        {"one 3,000-entry map listed 3,000 times", ListedMap(3000)},
        {"200,000 D entries naming one 128-key kit", SharedKit(200000)},
    };
    bool multiplyingMet = true;
    for (const Multiplying& input : inputs) {
        const std::string path = (folder / "multiplying.imd").string();
        WriteText(path, input.text);
        fs::remove(output);
        const Ran ran = Run({mapweld, "--template", templatePath, "-o", output, path}, errors);
        std::error_code ec;
        const auto written = fs::exists(output) ? fs::file_size(output, ec) : 0;
        // On a busy machine the wall-clock time is mostly waiting: the program's own time counts.
        const bool met = std::min(ran.seconds, ran.cpuSeconds) <= 10 && ran.peakMb <= 1536 &&
                         (ran.status == 0 || ran.status == 1);
        multiplyingMet = multiplyingMet && met;
        std::printf("  %-42s %6.0f KB in: %6.2f s (cpu %.2f s), peak %7.1f MB, exit %d, %s\n",
                    input.what, static_cast<double>(input.text.size()) / 1024, ran.seconds,
                    ran.cpuSeconds, ran.peakMb, ran.status,
                    ran.status == 0 ? ("wrote " + std::to_string(written / 1000000) + " MB").c_str()
                                    : ran.firstError.c_str());
    }

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!ok || !insOk) return 1;

    const double ratio = ratios.back();
    const double growth = perEntry.back() / perEntry[1];
    const double worstMemory = *std::max_element(memory.begin(), memory.end());
    std::printf("\ngoals\n");
    std::printf("  160k set: mapweld / floor %.2f (goal at most 1.5): %s\n", ratio,
                ratio <= 1.5 ? "met" : "NOT met");
    std::printf("            the same in cpu time %.2f\n", cpuRatios.back());
    std::printf("  time per entry 160k / 40k %.2f (goal at most 1.25): %s\n", growth,
                growth <= 1.25 ? "met" : "NOT met");
    std::printf(
        "  peak memory at most 2 x (input + output) + %.1f MB (goal: + a few MB, at most 4): %s\n",
        worstMemory, worstMemory <= 4 ? "met" : "NOT met");
    std::printf("  MIDNAM of 50,000 patches: %s\n", definitionsMet ? "met" : "NOT met");
    std::printf("  inputs that multiply: %s\n", multiplyingMet ? "met" : "NOT met");
    std::printf("  .ins of 50,000 patches: mapweld / floor %.2f (goal at most 2): %s\n", insRatio,
                insRatio <= 2 ? "met" : "NOT met");
    std::printf(
        "            peak memory %.2f x (input + output), 2 x (input + output) + %.1f MB (goal "
        "at most 2 x): %s\n",
        insMemory, insAbove, insMemory <= 2 ? "met" : "NOT met");
    std::printf(
        "(whole-process wall-clock times, the best of %d interleaved runs; peak: the\n"
        " largest resident memory of mapweld over the runs)\n",
        kRuns);
    return 0;
}
