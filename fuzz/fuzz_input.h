// What the fuzz targets share: how one input holds several imd files, and how a target reports a
// wrong answer (as a crash, so that the fuzzer keeps the input).
#pragma once

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imd/ini_file.h"
#include "model/module_walk.h"

namespace fuzzing {

// The files of one input follow each other, parted by a line "--8<--". At most four files are
// read; the rest of the input belongs to the fourth.
constexpr std::string_view kFileSeparator = "\n--8<--\n";
constexpr size_t kMaxFiles = 4;

inline std::vector<std::string> SplitFiles(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> files;
    size_t start = 0;
    while (files.size() + 1 < kMaxFiles) {
        const size_t cut = input.find(kFileSeparator, start);
        if (cut == std::string_view::npos) break;
        files.emplace_back(input.substr(start, cut - start));
        start = cut + kFileSeparator.size();
    }
    files.emplace_back(input.substr(start));
    return files;
}

// Bytes shown printable, for the report of a wrong answer.
inline std::string Shown(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The conversions open an iconv descriptor per call, and the system unloads a converter once no
// descriptor uses it. Descriptors held open for the whole run keep the converters loaded, so
// that each input does not load them again.
inline void KeepConvertersLoaded() {
    // Never destroyed, so that they are still reachable when the leak check runs at exit.
    static auto* held = new std::vector<iconv_t>;
    if (!held->empty()) return;
    for (const char* page : {"CP932", "CP1252", "CP949"}) {
        for (const char* unicode : {"UTF-8", "UTF-32LE"}) {
            held->push_back(iconv_open(page, unicode));
            held->push_back(iconv_open(unicode, page));
        }
    }
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** wrong answer: %s\n", what.c_str());
    std::abort();
}

// The in-memory readers over the files of one input, and the list the loader takes.
struct InputFiles {
    std::vector<CIniFile> readers;
    std::vector<const CIniFile*> files;

    InputFiles(const uint8_t* data, size_t size) {
        std::vector<std::string> texts = SplitFiles(data, size);
        readers.reserve(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            readers.push_back(
                CIniFile::FromBytes("file" + std::to_string(i) + ".imd", std::move(texts[i])));
        }
        for (const CIniFile& reader : readers) files.push_back(&reader);
    }
    InputFiles(const InputFiles&) = delete;
    InputFiles& operator=(const InputFiles&) = delete;
};

// A module as lines to compare two loads by: "name NAME", then "I MAP" or "D MAP" for each map and
// one line per bank, " PROGRAM NAME MSB/LSB" with the bank's named keys as " KEY=NAME".
inline std::string DumpModule(const CModuleDef& module) {
    std::string out = "name " + module.m_strName + "\n";
    for (const CInstMaps* maps : {&module.m_instMaps, &module.m_drumMaps}) {
        ForEachMap(*maps, [&](const CInstMap& map) {
            out += (maps == &module.m_instMaps ? "I " : "D ") + map.m_strName + "\n";
            ForEachBank(map, [&](int program, const CBank& bank) {
                out += " " + std::to_string(program) + " " + std::string(bank.m_strName) + " " +
                       std::to_string(bank.m_msb) + "/" + std::to_string(bank.m_lsb);
                for (size_t key = 0; key < 128; ++key) {
                    if (!bank.m_strTone[key].empty())
                        out += " " + std::to_string(key) + "=" + std::string(bank.m_strTone[key]);
                }
                out += "\n";
            });
        });
    }
    return out;
}

}  // namespace fuzzing
