// The load and export benchmark: generates imd sets of about 10k, 40k and 160k entries, converts
// each with the real loader and export, and prints the times, the throughput in MB/s of imd text,
// the time per entry and the peak memory. Not part of the tests.
//
// An entry is one line that the loader files: an N or D entry of a map section or a key of a
// drum key section. Each set is two files, as real modules come: one with instrument maps of
// 128 programs and several banks each, one with drum kits of 128 named keys.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/Export.h"
#include "imd/ImdLoader.h"
#include "model/ModuleDef.h"
#include "platform/files.h"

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

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

// A template like the shipped one, for a run without template.xml beside the program.
constexpr const char kFallbackTemplate[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
    "<ModuleData Name=\"%MODULENAME%\" Folder=\"%MODULEFOLDER%\">\r\n"
    "\t<InstrumentList>\r\n%INSTRUMENTLIST%\t</InstrumentList>\r\n"
    "\t<DrumSetList>\r\n%DRUMSETLIST%\t</DrumSetList>\r\n"
    "</ModuleData>\r\n";

// What it costs this machine to touch fresh memory for the first time (page faults), which a
// single conversion pays for every byte of its input, model and output.
double FirstTouchMsPerMb() {
    constexpr size_t kBytes = 64u << 20;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<char[]> block(new char[kBytes]);
    for (size_t i = 0; i < kBytes; i += 4096) block[i] = 1;
    const double ms = Seconds(Clock::now() - start) * 1e3;
    return block[kBytes / 2] == 1 ? ms / 64.0 : 0.0;
}

}  // namespace

int main() {
    // Freed memory stays with the process, so that the repeated runs measure the conversion's
    // own work; the first run of each size (cold) also pays the first touch of its memory.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    const fs::path folder =
        fs::temp_directory_path() / ("mapweld-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    std::string templatePath = DefaultTemplatePath();
    if (!fs::exists(templatePath)) {
        templatePath = (folder / "template.xml").string();
        WriteText(templatePath, kFallbackTemplate);
    }
    const std::string outputPath = (folder / "out.xml").string();

    // About 10k, 40k and 160k entries: 512 entries per instrument map, 129 per drum kit.
    const SetShape shapes[] = {{16, 14}, {64, 56}, {256, 224}};
    constexpr int kRuns = 5;  // the best of several runs, to keep other load on the machine out

    std::printf("template: %s\n", templatePath.c_str());
    // Times are wall-clock times: another program at work on the machine inflates them.
    double loadAverage = 0;
    if (getloadavg(&loadAverage, 1) == 1 && loadAverage > 0.5) {
        std::printf("load average %.1f: the machine is busy, the times may be too high\n",
                    loadAverage);
    }
    std::printf("\n");
    std::printf("%8s %7s %7s %8s %9s %9s %7s %8s %9s %8s\n", "entries", "imd MB", "xml MB",
                "load ms", "expand ms", "export ms", "MB/s", "ns/entry", "cold MB/s", "peak MB");
    std::vector<double> perEntry;
    std::vector<double> throughput;
    bool ok = true;
    for (const SetShape& shape : shapes) {
        const Generated set = Generate(folder, shape);
        double load = 1e9, expand = 1e9, exportTime = 1e9, cold = 0;
        size_t xmlBytes = 0;
        for (int run = 0; run < kRuns; ++run) {
            std::unique_ptr<CModuleDef> module;
            Clock::time_point start = Clock::now();
            const bool loaded = LoadImdFiles(set.paths, module);
            load = std::min(load, Seconds(Clock::now() - start));
            if (!loaded) {
                std::fprintf(stderr, "the generated files did not load\n");
                ok = false;
                break;
            }

            start = Clock::now();
            std::string text;
            std::string reason;
            mapweld::ReadWholeFile(templatePath, text, reason);
            const std::string xml = ExpandTemplate(std::move(text), *module);
            expand = std::min(expand, Seconds(Clock::now() - start));
            xmlBytes = xml.size();

            start = Clock::now();
            const ExportResult result = Export(*module, templatePath, outputPath);
            const double exported = Seconds(Clock::now() - start);
            exportTime = std::min(exportTime, exported);
            if (run == 0) cold = load + exported;
            if (result.outcome != ExportOutcome::Written || xmlBytes == 0) {
                std::fprintf(stderr, "export failed: %s\n", result.reason.c_str());
                ok = false;
                break;
            }
        }
        if (!ok) break;
        const double total = load + exportTime;
        const double megabytes = static_cast<double>(set.bytes) / 1e6;
        perEntry.push_back(total / static_cast<double>(set.entries) * 1e9);
        throughput.push_back(megabytes / total);
        std::printf("%8lld %7.2f %7.2f %8.2f %9.2f %9.2f %7.1f %8.1f %9.1f %8.1f\n", set.entries,
                    megabytes, static_cast<double>(xmlBytes) / 1e6, load * 1e3, expand * 1e3,
                    exportTime * 1e3, throughput.back(), perEntry.back(), megabytes / cold,
                    static_cast<double>(PeakRssKb()) / 1024.0);
    }

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("\nfirst touch of fresh memory on this machine: %.2f ms per MB\n", FirstTouchMsPerMb());
    if (!ok) return 1;

    // The goals: 100 MB/s for load plus export, and a time per entry that stays flat.
    const double slowest = *std::min_element(throughput.begin(), throughput.end());
    const double spread = *std::max_element(perEntry.begin(), perEntry.end()) /
                          *std::min_element(perEntry.begin(), perEntry.end());
    std::printf("\nload + export: at least %.1f MB/s (goal 100): %s\n", slowest,
                slowest >= 100 ? "met" : "NOT met");
    std::printf("time per entry: largest / smallest %.2f (goal at most 1.25): %s\n", spread,
                spread <= 1.25 ? "met" : "NOT met");
    std::printf(
        "(times: the best of %d runs in one process; cold: the first run, which also pays for\n"
        " the first touch of its memory; expand: the XML built in memory; export: template read,\n"
        " expansion and the atomic write of the module file, flushed to disk)\n",
        kRuns);
    return 0;
}
