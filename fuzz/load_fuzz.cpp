// The whole load on arbitrary files, read from memory: it must not crash; an observer of the
// entries passed over must change nothing; and loading several files together must give what
// loading each alone gives, merged: the first module name, the maps in order of their first
// appearance, each slot's banks file after file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "imd/ImdLoader.h"
#include "imd/IniFile.h"
#include "imd/LoadReport.h"
#include "model/ModuleDef.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

struct Bank {
    std::string name;
    int msb;
    int lsb;
    std::vector<std::pair<int, std::string>> tones;
    bool operator==(const Bank& o) const {
        return std::tie(name, msb, lsb, tones) == std::tie(o.name, o.msb, o.lsb, o.tones);
    }
};
using Slots = std::array<std::vector<Bank>, CInstMap::kProgramCount>;
using Collection = std::vector<std::pair<std::string, Slots>>;

Collection Describe(const CInstMaps& maps) {
    Collection out;
    for (int i = 0; i < maps.GetSize(); ++i) {
        const CInstMap* map = maps[i];
        Slots slots;
        for (int p = 0; p < CInstMap::kProgramCount; ++p) {
            const CPC& slot = map->m_pc[p];
            for (const CBank& filed : slot) {
                const CBank* bank = &filed;
                Bank d{std::string(bank->m_strName), bank->m_msb, bank->m_lsb, {}};
                for (size_t key = 0; key < CToneNames::kCount; ++key) {
                    if (!bank->m_strTone[key].empty())
                        d.tones.emplace_back(key, std::string(bank->m_strTone[key]));
                }
                slots[p].push_back(std::move(d));
            }
        }
        out.emplace_back(map->m_strName, std::move(slots));
    }
    return out;
}

void Merge(Collection& into, const Collection& from) {
    for (const auto& [name, slots] : from) {
        auto it = into.begin();
        while (it != into.end() && it->first != name) ++it;
        if (it == into.end()) it = into.insert(into.end(), {name, Slots{}});
        for (size_t p = 0; p < slots.size(); ++p)
            it->second[p].insert(it->second[p].end(), slots[p].begin(), slots[p].end());
    }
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
        for (const CPC& slot : map->m_pc) anyBank = anyBank || !slot.IsEmpty();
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
        Describe(observed->m_instMaps) != Describe(module->m_instMaps) ||
        Describe(observed->m_drumMaps) != Describe(module->m_drumMaps))
        Fail("the load differs with an observer");
    if (input.readers.size() == 1) return 0;

    std::string name;
    Collection inst, drums;
    for (const CIniFile* reader : input.files) {
        std::unique_ptr<CModuleDef> alone;
        LoadImdFiles(std::vector<const CIniFile*>{reader}, alone);
        if (name.empty()) name = alone->m_strName;
        Merge(inst, Describe(alone->m_instMaps));
        Merge(drums, Describe(alone->m_drumMaps));
    }
    if (module->m_strName != name) Fail("module name \"" + Shown(module->m_strName) + "\"");
    if (Describe(module->m_instMaps) != inst) Fail("instrument maps differ from the files alone");
    if (Describe(module->m_drumMaps) != drums) Fail("drum set maps differ from the files alone");
    return 0;
}
