// The whole load on arbitrary files, read from memory: it must not crash; an observer of the
// entries passed over must change nothing; and loading several files together must give what
// loading each alone gives, merged: the first module name, the maps in order of their first
// appearance, each slot's banks file after file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz_input.h"
#include "imd/imd_loader.h"
#include "imd/ini_file.h"
#include "imd/load_report.h"
#include "model/module_def.h"
#include "model/module_walk.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

// Whether two banks name the same keys alike.
bool SameTones(const CToneNames& a, const CToneNames& b) {
    if (a.Kit() == b.Kit()) return true;
    size_t namedA = 0, namedB = 0;
    bool same = true;
    ForEachTone(a, [&](size_t key, const CName& name) {
        ++namedA;
        same = same && std::string_view(b[key]) == std::string_view(name);
    });
    ForEachTone(b, [&namedB](size_t, const CName&) { ++namedB; });
    return same && namedA == namedB;
}

// Whether two banks hold the same: name, bank numbers and the 128 key names.
bool SameBank(const CBank& a, const CBank& b) {
    return std::string_view(a.m_strName) == std::string_view(b.m_strName) && a.m_msb == b.m_msb &&
           a.m_lsb == b.m_lsb && SameTones(a.m_strTone, b.m_strTone);
}

// Whether two slots list the same banks in the same order.
bool SameSlot(const CPC& a, const CPC& b) {
    if (a.GetSize() != b.GetSize()) return false;
    auto bankB = b.begin();
    for (const CBank& bankA : a) {
        if (!SameBank(bankA, *bankB)) return false;
        ++bankB;
    }
    return true;
}

// Two records of maps alike: the same maps in the same order, each slot with the same banks.
bool SameMaps(const CInstMaps& a, const CInstMaps& b) {
    if (a.GetSize() != b.GetSize()) return false;
    bool same = true;
    int index = 0;
    ForEachMap(a, [&](const CInstMap& mapA) {
        const CInstMap& mapB = *b[index++];
        if (!same || mapA.m_strName != mapB.m_strName) {
            same = false;
            return;
        }
        // Each slot of A that holds banks is B's slot alike, and B holds banks in no other.
        int slotsA = 0, slotsB = 0;
        ForEachSlot(mapA, [&](int program, const CPC& slot) {
            ++slotsA;
            same = same && SameSlot(slot, mapB.m_pc[static_cast<size_t>(program)]);
        });
        ForEachSlot(mapB, [&slotsB](int, const CPC&) { ++slotsB; });
        same = same && slotsA == slotsB;
    });
    return same;
}

// The maps of several files loaded together are the maps of each loaded alone, merged: the maps
// in order of their first appearance, each slot's banks file after file.
void CheckMerged(const CInstMaps& merged, const std::vector<const CInstMaps*>& alone,
                 const char* which) {
    std::unordered_map<std::string_view, size_t> index;
    std::vector<CPC::Iterator> next;  // by map and program: the merged bank to meet next
    next.reserve(static_cast<size_t>(merged.GetSize()) * CInstMap::kProgramCount);
    size_t count = 0;
    ForEachMap(merged, [&](const CInstMap& map) {
        index.emplace(map.m_strName, count++);
        for (const CPC& slot : map.m_pc) next.push_back(slot.begin());
    });
    std::vector<bool> met(index.size(), false);
    size_t firstMet = 0;
    for (const CInstMaps* maps : alone) {
        ForEachMap(*maps, [&](const CInstMap& map) {
            const auto found = index.find(map.m_strName);
            if (found == index.end())
                Fail(std::string(which) + ": map \"" + Shown(map.m_strName) + "\" is not merged");
            if (!met[found->second]) {
                if (found->second != firstMet++)
                    Fail(std::string(which) + ": map \"" + Shown(map.m_strName) +
                         "\" out of order");
                met[found->second] = true;
            }
            const CInstMap& into = *merged[static_cast<int>(found->second)];
            ForEachBank(map, [&](int program, const CBank& bank) {
                const size_t p = static_cast<size_t>(program);
                CPC::Iterator& at = next[found->second * CInstMap::kProgramCount + p];
                if (!(at != into.m_pc[p].end()) || !SameBank(*at, bank))
                    Fail(std::string(which) + ": map \"" + Shown(map.m_strName) + "\" program " +
                         std::to_string(program) + " differs from the files alone");
                ++at;
            });
        });
    }
    if (firstMet != index.size()) Fail(std::string(which) + ": a merged map is in no file");
    size_t mapIndex = 0;
    ForEachMap(merged, [&](const CInstMap& map) {
        ForEachSlot(map, [&](int program, const CPC& slot) {
            const size_t p = static_cast<size_t>(program);
            if (next[mapIndex * CInstMap::kProgramCount + p] != slot.end())
                Fail(std::string(which) + ": map \"" + Shown(map.m_strName) + "\" program " +
                     std::to_string(program) + " has banks of no file");
        });
        ++mapIndex;
    });
}

// What holds for any record: unique map names, no map without a bank, an index that finds each.
void CheckRecord(CInstMaps& maps, const char* which) {
    const int count = maps.GetSize();
    for (int i = 0; i < count; ++i) {
        CInstMap* map = maps[i];
        if (map->m_strName.empty()) Fail(std::string(which) + ": a map without a name");
        if (maps.GetMap(map->m_strName) != map || maps.GetSize() != count)
            Fail(std::string(which) + ": the index misses map \"" + Shown(map->m_strName) + "\"");
        bool anyBank = false;
        ForEachSlot(*map, [&anyBank](int, const CPC&) { anyBank = true; });
        if (!anyBank) Fail(std::string(which) + ": map \"" + Shown(map->m_strName) + "\" is empty");
    }
}

// Reads every byte of every report while it is valid, so that a view into a freed string shows.
class CReadingObserver : public CLoadObserver {
  public:
    void OnSkipped(const LoadEntry& entry) override { Read(entry); }
    void OnNote(const LoadEntry& entry) override { Read(entry); }
    size_t Bytes() const { return m_bytes; }

  private:
    void Read(const LoadEntry& entry) {
        for (const std::string_view view :
             {entry.file, entry.section, entry.key, entry.value, entry.named}) {
            for (const char c : view) m_sum += static_cast<unsigned char>(c);
            m_bytes += view.size();
        }
    }
    size_t m_bytes = 0;
    unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::KeepConvertersLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::InputFiles input(data, size);

    std::unique_ptr<CModuleDef> module;
    const bool loaded = LoadImdFiles(input.files, module);
    if (!module) Fail("no record after a load");
    if (loaded == module->m_strName.empty()) Fail("the result disagrees with the module name");
    CheckRecord(module->m_instMaps, "instrument maps");
    CheckRecord(module->m_drumMaps, "drum set maps");

    // An observer hears of the entries passed over and changes nothing.
    CReadingObserver observer;
    std::unique_ptr<CModuleDef> observed;
    if (LoadImdFiles(input.files, observed, &observer) != loaded ||
        observed->m_strName != module->m_strName ||
        !SameMaps(observed->m_instMaps, module->m_instMaps) ||
        !SameMaps(observed->m_drumMaps, module->m_drumMaps))
        Fail("the load differs with an observer");
    if (input.readers.size() == 1) return 0;

    std::string name;
    std::vector<std::unique_ptr<CModuleDef>> alone(input.files.size());
    std::vector<const CInstMaps*> inst, drums;
    for (size_t i = 0; i < input.files.size(); ++i) {
        LoadImdFiles(std::vector<const CIniFile*>{input.files[i]}, alone[i]);
        if (name.empty()) name = alone[i]->m_strName;
        inst.push_back(&alone[i]->m_instMaps);
        drums.push_back(&alone[i]->m_drumMaps);
    }
    if (module->m_strName != name) Fail("module name \"" + Shown(module->m_strName) + "\"");
    CheckMerged(module->m_instMaps, inst, "instrument maps");
    CheckMerged(module->m_drumMaps, drums, "drum set maps");
    return 0;
}
