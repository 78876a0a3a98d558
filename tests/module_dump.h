// A module record as lines a test writes out by hand: "I Map" or "D Map" for each map, then one
// line per bank, "  PC name MSB/LSB" (- for none, the program counted from 1), with a drum bank's
// named keys after it in braces.
#pragma once

#include <string>

#include "model/module_walk.h"

namespace testutil {

inline std::string DumpModule(const CModuleDef& module) {
    std::string out;
    for (const CInstMaps* maps : {&module.m_instMaps, &module.m_drumMaps}) {
        ForEachMap(*maps, [&](const CInstMap& map) {
            out += (maps == &module.m_instMaps ? "I " : "D ") + map.m_strName + "\n";
            ForEachBank(map, [&](int program, const CBank& bank) {
                const auto select = [](uint8_t v) {
                    return v == 255 ? std::string("-") : std::to_string(v);
                };
                out += "  " + std::to_string(program + 1) + " " + std::string(bank.m_strName) +
                       " " + select(bank.m_msb) + "/" + select(bank.m_lsb);
                std::string keys;
                for (size_t key = 0; key < 128; ++key) {
                    if (bank.m_strTone[key].empty()) continue;
                    keys += (keys.empty() ? "" : ",") + std::to_string(key) + "=" +
                            std::string(bank.m_strTone[key]);
                }
                if (!keys.empty()) out += " {" + keys + "}";
                out += "\n";
            });
        });
    }
    return out;
}

}  // namespace testutil
