// The MIDNAM load in two passes over the devices. The first resolves every bank's list and sums
// up each channel name set (its patches, kits, the bytes it adds to the module and a hash of what
// it holds), without filing or reporting anything: that finds the sets that repeat others, the
// lists no device uses and the devices' counts, and lets a set that would pass the size limit
// stop the load before any of it is filed, however many banks name one list. The second files
// the chosen devices' sets and reports what it passes over, each list's faults once.
#include "midnam/midnam_loader.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/codepage.h"

namespace mapweld {

namespace {

// A list of one of the files: the file's index among the sources, and the list's in the file.
struct ListRef {
    size_t source = 0;
    size_t index = 0;
    bool operator<(const ListRef& other) const {
        return std::tie(source, index) < std::tie(other.source, other.index);
    }
    bool operator==(const ListRef& other) const {
        return source == other.source && index == other.index;
    }
};

// A note list a patch uses: none, one that is missing, or one that is there.
struct KitRef {
    enum { None, Missing, Found } state = None;
    ListRef list;
    std::string_view name;  // as named, UTF-8 (Missing, Found)
    size_t namedBy = 0;     // the source of the element that names it
};

// What one bank's patches add to a set.
struct Summary {
    size_t patches = 0;  // melodic
    size_t kits = 0;
    uint64_t bytes = 0;
    uint64_t hash = 0;
};

uint64_t Mix(uint64_t hash, uint64_t value) {
    // splitmix64's finaliser over the running hash and the value.
    uint64_t z = hash ^ (value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint64_t MixText(uint64_t hash, std::string_view text) {
    uint64_t fnv = 0xCBF29CE484222325ULL;
    for (const char c : text) fnv = (fnv ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return Mix(hash, fnv ^ text.size());
}

std::string Quoted(std::string_view element, std::string_view name) {
    return std::string(element) + " \"" + std::string(name) + "\"";
}

// One set of a device, as the first pass found it.
struct SetPlan {
    size_t set = 0;  // in the file's sets
    Summary total;
    bool repeats = false;  // its content is an earlier set's of the device
    size_t repeated = 0;   // that set
};

struct DevicePlan {
    size_t source = 0;
    size_t device = 0;
    std::string name;   // "Manufacturer Model", UTF-8
    std::string model;  // the first Model, or the name without one, UTF-8
    std::vector<SetPlan> sets;
    size_t distinct = 0;  // sets that give banks and repeat no other
};

class CMidnamLoad {
  public:
    CMidnamLoad(const std::vector<MidnamSource>& sources, int codePage, CLoadObserver* observer)
        : m_sources(sources), m_codePage(codePage), m_observer(observer) {
        m_patchListsOf.resize(sources.size());
        m_noteListsOf.resize(sources.size());
        m_patchListUsed.resize(sources.size());
        m_noteListUsed.resize(sources.size());
        m_patchListReported.resize(sources.size());
        for (size_t s = 0; s < sources.size(); ++s) {
            const CMidnamFile& file = *sources[s].file;
            if (!file.Readable()) continue;
            for (size_t i = 0; i < file.patchLists.size(); ++i) {
                const std::string_view name = file.Text(file.patchLists[i].name);
                m_patchListsOf[s].emplace(name, i);
                m_patchLists.emplace(name, ListRef{s, i});
            }
            for (size_t i = 0; i < file.noteLists.size(); ++i) {
                const std::string_view name = file.Text(file.noteLists[i].name);
                m_noteListsOf[s].emplace(name, i);
                m_noteLists.emplace(name, ListRef{s, i});
            }
            m_patchListUsed[s].assign(file.patchLists.size(), false);
            m_noteListUsed[s].assign(file.noteLists.size(), false);
            m_patchListReported[s].assign(file.patchLists.size(), false);
        }
        Plan();
    }

    const std::vector<DevicePlan>& Devices() const { return m_devices; }

    // The second pass: the chosen devices filed into the module.
    MidnamLoad File(const std::vector<bool>& chosen, CModuleDef& module, LoadBudget& budget) {
        MidnamLoad load;
        load.banksOfSource.assign(m_sources.size(), 0);
        load.banksFromListsOf.assign(m_sources.size(), 0);
        m_fromLists = &load.banksFromListsOf;
        for (size_t s = 0; s < m_sources.size(); ++s) ReportUnreadable(s);
        for (size_t d = 0; d < m_devices.size() && !budget.stopped; ++d) {
            if (d >= chosen.size() || !chosen[d]) continue;
            const DevicePlan& device = m_devices[d];
            const CMidnamFile& file = *m_sources[device.source].file;
            size_t distinct = 0;
            for (const SetPlan& plan : device.sets) {
                const MidnamSet& set = file.sets[plan.set];
                if (plan.repeats) {
                    const MidnamSet& earlier = file.sets[plan.repeated];
                    Report(device.source, Quoted("MasterDeviceNames", device.name),
                           Key(set.place, "ChannelNameSet Name"), file.Text(set.name),
                           LoadReason::SetRepeated, file.Text(earlier.name));
                    continue;
                }
                const bool gives = plan.total.patches + plan.total.kits > 0;
                if (gives) ++distinct;
                std::string mapName = device.model;
                if (device.distinct > 1) {
                    const std::string_view setName = file.Text(set.name);
                    mapName += " (" +
                               (setName.empty() ? std::to_string(distinct) : std::string(setName)) +
                               ")";
                }
                if (budget.size + plan.total.bytes > budget.limit) {
                    budget.Stop(Quoted("ChannelNameSet", file.Text(set.name)) + " of " +
                                device.name + " names " +
                                std::to_string(plan.total.patches + plan.total.kits) + " banks");
                    break;
                }
                const size_t filed =
                    FileSet(device.source, set, Utf8ToCodePage(mapName, m_codePage), module);
                budget.size += plan.total.bytes;
                load.banks += filed;
                load.banksOfSource[device.source] += filed;
                if (filed > 0 && module.m_strName.empty())
                    module.m_strName = Utf8ToCodePage(device.name, m_codePage);
            }
        }
        if (!budget.stopped) ReportUnused();
        return load;
    }

  private:
    const CMidnamFile& FileOf(size_t source) const { return *m_sources[source].file; }

    std::string Key(const MidnamPlace& place, std::string_view what) const {
        return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column) +
               ": " + std::string(what);
    }

    // Reports an entry; the texts are UTF-8 and go to the observer in the code page of the names.
    void Report(size_t source, std::string_view section, std::string_view key,
                std::string_view value, LoadReason reason, std::string_view named = {}) {
        if (!m_observer) return;
        const std::string inSection = Utf8ToCodePage(section, m_codePage);
        const std::string inKey = Utf8ToCodePage(key, m_codePage);
        const std::string inValue = Utf8ToCodePage(value, m_codePage);
        const std::string inNamed = Utf8ToCodePage(named, m_codePage);
        LoadEntry entry{m_sources[source].path, inSection, inKey, inValue, reason, inNamed};
        if (IsPassedOver(reason))
            m_observer->OnSkipped(entry);
        else
            m_observer->OnNote(entry);
    }

    void ReportUnreadable(size_t source) {
        const CMidnamFile& file = FileOf(source);
        if (file.Readable()) return;
        const xml::XmlResult& result = file.Result();
        const std::string where = "line " + std::to_string(result.position.line) + ", column " +
                                  std::to_string(result.position.column);
        if (result.outcome == xml::XmlOutcome::UnknownEncoding)
            Report(source, "XML", where, result.encoding, LoadReason::XmlEncodingUnknown);
        else if (result.outcome == xml::XmlOutcome::Malformed)
            Report(source, "XML", where, result.message, LoadReason::XmlMalformed);
        else  // a root other than MIDINameDocument
            Report(source, "XML", where, "the root element is not MIDINameDocument",
                   LoadReason::XmlMalformed);
    }

    // The list a name stands for: the naming file's own first, then the first in file order.
    template <class Index>
    std::optional<ListRef> Find(const std::vector<Index>& ofFile,
                                const std::unordered_map<std::string_view, ListRef>& all,
                                size_t source, std::string_view name) const {
        const auto own = ofFile[source].find(name);
        if (own != ofFile[source].end()) return ListRef{source, own->second};
        const auto any = all.find(name);
        if (any != all.end()) return any->second;
        return std::nullopt;
    }

    KitRef FindKit(size_t source, const MidnamText& name, bool uses) const {
        KitRef kit;
        if (!uses) return kit;
        kit.name = FileOf(source).Text(name);
        kit.namedBy = source;
        const std::optional<ListRef> found = Find(m_noteListsOf, m_noteLists, source, kit.name);
        kit.state = found ? KitRef::Found : KitRef::Missing;
        if (found) kit.list = *found;
        return kit;
    }

    // The bytes a kit's key names add to each bank of the kit (what the export writes for them).
    uint64_t KitBytes(const ListRef& list) {
        const auto known = m_kitBytes.find(list);
        if (known != m_kitBytes.end()) return known->second;
        const CMidnamFile& file = FileOf(list.source);
        const MidnamNoteList& notes = file.noteLists[list.index];
        std::array<uint32_t, 128> length{};
        for (uint32_t n = notes.firstNote; n < notes.firstNote + notes.noteCount; ++n) {
            const MidnamNote& note = file.notes[n];
            if (note.fault == MidnamFault::None) length[note.key] = note.name.length;
        }
        uint64_t bytes = 0;
        for (const uint32_t named : length) {
            if (named > 0) bytes += LoadBudget::kToneLine + named;
        }
        if (bytes > 0) bytes += LoadBudget::kOpenBankLines;
        m_kitBytes.emplace(list, bytes);
        return bytes;
    }

    // What a kit gives the module, hashed: its key names as they come out (a later note of a key
    // replaces an earlier one); a missing list gives a kit without key names.
    uint64_t KitHash(const KitRef& kit) {
        if (kit.state == KitRef::None) return 0;
        if (kit.state == KitRef::Missing) return 1;
        const auto known = m_kitHash.find(kit.list);
        if (known != m_kitHash.end()) return known->second;
        const CMidnamFile& file = FileOf(kit.list.source);
        const MidnamNoteList& notes = file.noteLists[kit.list.index];
        std::array<std::string_view, 128> names{};
        for (uint32_t n = notes.firstNote; n < notes.firstNote + notes.noteCount; ++n) {
            const MidnamNote& note = file.notes[n];
            if (note.fault == MidnamFault::None) names[note.key] = file.Text(note.name);
        }
        uint64_t hash = 1;
        for (size_t key = 0; key < names.size(); ++key) {
            if (!names[key].empty()) hash = MixText(Mix(hash, key), names[key]);
        }
        m_kitHash.emplace(kit.list, hash);
        return hash;
    }

    // The kit a patch of `list` is: the nearest note list of the patch, its list, its set.
    KitRef KitOf(const ListRef& list, const MidnamPatch& patch, const KitRef& ofSet) const {
        if (patch.usesNoteList) return FindKit(list.source, patch.noteList, true);
        const MidnamPatchList& patches = FileOf(list.source).patchLists[list.index];
        if (patches.usesNoteList) return FindKit(list.source, patches.noteList, true);
        return ofSet;
    }

    // The patch list of a bank, if it has one that is there.
    std::optional<ListRef> ListOf(size_t source, const MidnamBank& bank) const {
        if (bank.inlineList >= 0) return ListRef{source, static_cast<size_t>(bank.inlineList)};
        if (!bank.usesPatchList) return std::nullopt;
        return Find(m_patchListsOf, m_patchLists, source, FileOf(source).Text(bank.usesList));
    }

    // What the patches of a bank with that bank select (kAbsent: none sent) add, with the set's
    // note list as the farthest; the hash is of the banks as they come out, in order.
    Summary Summarise(const ListRef& list, const KitRef& ofSet, int msb, int lsb) {
        const auto key = std::make_tuple(list.source, list.index, int(ofSet.state),
                                         ofSet.list.source, ofSet.list.index, ofSet.name, msb, lsb);
        const auto known = m_summaries.find(key);
        if (known != m_summaries.end()) return known->second;
        const CMidnamFile& file = FileOf(list.source);
        const MidnamPatchList& patches = file.patchLists[list.index];
        Summary summary;
        for (uint32_t p = patches.firstPatch; p < patches.firstPatch + patches.patchCount; ++p) {
            const MidnamPatch& patch = file.patches[p];
            if (patch.fault != MidnamFault::None) continue;
            const KitRef kit = KitOf(list, patch, ofSet);
            if (kit.state == KitRef::Found) m_noteListUsed[kit.list.source][kit.list.index] = true;
            summary.bytes += LoadBudget::kBankLine + patch.name.length;
            if (kit.state == KitRef::None) {
                ++summary.patches;
            } else {
                ++summary.kits;
                if (kit.state == KitRef::Found) summary.bytes += KitBytes(kit.list);
            }
            const uint64_t finalMsb = uint16_t(patch.msb >= 0 ? patch.msb : msb);
            const uint64_t finalLsb = uint16_t(patch.lsb >= 0 ? patch.lsb : lsb);
            summary.hash =
                Mix(summary.hash, (uint64_t(patch.program) << 32) | (finalMsb << 16) | finalLsb);
            summary.hash = MixText(Mix(summary.hash, KitHash(kit)), file.Text(patch.name));
        }
        m_summaries.emplace(key, summary);
        return summary;
    }

    // The first pass.
    void Plan() {
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const CMidnamFile& file = FileOf(s);
            if (!file.Readable()) continue;
            for (size_t d = 0; d < file.devices.size(); ++d) {
                const MidnamDevice& device = file.devices[d];
                DevicePlan plan;
                plan.source = s;
                plan.device = d;
                const std::string_view manufacturer = file.Text(device.manufacturer);
                const std::string_view model = file.Text(device.model);
                plan.name = std::string(manufacturer);
                if (!plan.name.empty() && !model.empty()) plan.name += ' ';
                plan.name += model;
                if (plan.name.empty()) plan.name = "MIDNAM device";
                plan.model = model.empty() ? plan.name : std::string(model);
                std::vector<uint64_t> hashes;
                for (uint32_t i = device.firstSet; i < device.firstSet + device.setCount; ++i) {
                    SetPlan set = PlanSet(s, i);
                    for (size_t k = 0; k < plan.sets.size(); ++k) {
                        const SetPlan& earlier = plan.sets[k];
                        if (!earlier.repeats && hashes[k] == set.total.hash &&
                            earlier.total.patches == set.total.patches &&
                            earlier.total.kits == set.total.kits &&
                            earlier.total.bytes == set.total.bytes) {
                            set.repeats = true;
                            set.repeated = earlier.set;
                            break;
                        }
                    }
                    if (!set.repeats && set.total.patches + set.total.kits > 0) ++plan.distinct;
                    hashes.push_back(set.total.hash);
                    plan.sets.push_back(set);
                }
                m_devices.push_back(std::move(plan));
            }
        }
    }

    SetPlan PlanSet(size_t source, size_t index) {
        const CMidnamFile& file = FileOf(source);
        const MidnamSet& set = file.sets[index];
        SetPlan plan;
        plan.set = index;
        const KitRef ofSet = FindKit(source, set.noteList, set.usesNoteList);
        if (ofSet.state == KitRef::Found)
            m_noteListUsed[ofSet.list.source][ofSet.list.index] = true;
        uint64_t hash = 0;
        for (uint32_t b = set.firstBank; b < set.firstBank + set.bankCount; ++b) {
            const MidnamBank& bank = file.banks[b];
            if (bank.msb == kInvalid || bank.lsb == kInvalid) continue;
            const std::optional<ListRef> list = ListOf(source, bank);
            if (!list) continue;
            m_patchListUsed[list->source][list->index] = true;
            const bool sent = bank.msb >= 0 && bank.lsb >= 0;
            const Summary summary =
                Summarise(*list, ofSet, sent ? bank.msb : kAbsent, sent ? bank.lsb : kAbsent);
            // A set's content is its banks that give something, each with what it gives.
            if (summary.patches + summary.kits == 0) continue;
            plan.total.patches += summary.patches;
            plan.total.kits += summary.kits;
            plan.total.bytes += summary.bytes;
            hash = Mix(hash, summary.hash);
        }
        plan.total.hash = hash;
        // Each set that gives banks makes its maps: their slots take memory whatever they hold,
        // so that a file of a million one-patch sets stops rather than taking gigabytes.
        if (plan.total.patches > 0) plan.total.bytes += LoadBudget::kMapBytes;
        if (plan.total.kits > 0) plan.total.bytes += LoadBudget::kMapBytes;
        return plan;
    }

    // The kit of a note list in the module, made at its first use.
    const CDrumKit* Kit(const ListRef& list, CModuleDef& module) {
        const auto known = m_kits.find(list);
        if (known != m_kits.end()) return known->second;
        const CMidnamFile& file = FileOf(list.source);
        const MidnamNoteList& notes = file.noteLists[list.index];
        const std::string section = Quoted("NoteNameList", file.Text(notes.name));
        CDrumKit* kit = module.m_drumMaps.AddKit(Utf8ToCodePage(file.Text(notes.name), m_codePage));
        for (uint32_t n = notes.firstNote; n < notes.firstNote + notes.noteCount; ++n) {
            const MidnamNote& note = file.notes[n];
            if (note.fault == MidnamFault::NoteOutOfRange)
                Report(list.source, section, Key(note.place, "Note Number"), file.Text(note.value),
                       LoadReason::NoteOutOfRange);
            else if (note.fault == MidnamFault::NoteNameless)
                Report(list.source, section, Key(note.place, "Note Name"), "",
                       LoadReason::ToneEmpty);
            else
                module.m_drumMaps.SetTone(kit, note.key, file.Text(note.name));
        }
        m_kits.emplace(list, kit);
        return kit;
    }

    void ReportPatchFaults(const ListRef& list) {
        if (m_patchListReported[list.source][list.index]) return;
        m_patchListReported[list.source][list.index] = true;
        const CMidnamFile& file = FileOf(list.source);
        const MidnamPatchList& patches = file.patchLists[list.index];
        const std::string section = Quoted("PatchNameList", file.Text(patches.name));
        for (uint32_t p = patches.firstPatch; p < patches.firstPatch + patches.patchCount; ++p) {
            const MidnamPatch& patch = file.patches[p];
            switch (patch.fault) {
                case MidnamFault::ProgramOutOfRange:
                    Report(list.source, section, Key(patch.place, "Patch ProgramChange"),
                           file.Text(patch.value), LoadReason::ProgramOutOfRange);
                    break;
                case MidnamFault::ControlOutOfRange:
                    Report(list.source, section, Key(patch.place, "Patch ControlChange Value"),
                           file.Text(patch.value), LoadReason::ControlOutOfRange);
                    break;
                case MidnamFault::PatchNameless:
                    Report(list.source, section, Key(patch.place, "Patch Name"), "",
                           LoadReason::PatchNameless);
                    break;
                default:
                    break;
            }
        }
    }

    size_t FileSet(size_t source, const MidnamSet& set, const std::string& mapName,
                   CModuleDef& module) {
        const CMidnamFile& file = FileOf(source);
        const std::string section = Quoted("ChannelNameSet", file.Text(set.name));
        const KitRef ofSet = FindKit(source, set.noteList, set.usesNoteList);
        if (ofSet.state == KitRef::Missing &&
            m_missingReported.insert(std::string(ofSet.name)).second)
            Report(source, section, Key(set.place, "ChannelNameSet UsesNoteNameList"), ofSet.name,
                   LoadReason::NoteListMissing, ofSet.name);
        size_t filed = 0;
        for (uint32_t b = set.firstBank; b < set.firstBank + set.bankCount; ++b) {
            const MidnamBank& bank = file.banks[b];
            if (bank.msb == kInvalid || bank.lsb == kInvalid) {
                Report(source, section, Key(bank.place, "PatchBank ControlChange Value"),
                       file.Text(bank.value), LoadReason::ControlOutOfRange);
                continue;
            }
            const std::optional<ListRef> list = ListOf(source, bank);
            if (!list) {
                const std::string_view named =
                    bank.usesPatchList ? file.Text(bank.usesList) : std::string_view();
                Report(source, section, Key(bank.place, "PatchBank UsesPatchNameList"), named,
                       LoadReason::ListMissing, named);
                continue;
            }
            ReportPatchFaults(*list);
            const bool sent = bank.msb >= 0 && bank.lsb >= 0;
            const CMidnamFile& listFile = FileOf(list->source);
            const MidnamPatchList& patches = listFile.patchLists[list->index];
            for (uint32_t p = patches.firstPatch; p < patches.firstPatch + patches.patchCount;
                 ++p) {
                const MidnamPatch& patch = listFile.patches[p];
                if (patch.fault != MidnamFault::None) continue;
                int msb = sent ? bank.msb : 255, lsb = sent ? bank.lsb : 255;
                if (patch.msb >= 0) msb = patch.msb;
                if (patch.lsb >= 0) lsb = patch.lsb;
                const KitRef kit = KitOf(*list, patch, ofSet);
                const bool drum = kit.state != KitRef::None;
                CInstMaps& maps = drum ? module.m_drumMaps : module.m_instMaps;
                CInstMap& map = *maps.GetMap(mapName);
                // The banks of one patch share its name's bytes (and a kit its key names), so
                // that a list named by many banks adds only the banks.
                std::vector<CBank*>& firsts = m_filed[list->source];
                if (firsts.empty()) firsts.assign(2 * listFile.patches.size(), nullptr);
                CBank*& first = firsts[2 * size_t{p} + (drum ? 1 : 0)];
                CBank* bank;
                if (first) {
                    bank = maps.AddCopy(*first, map.m_pc[static_cast<size_t>(patch.program)]);
                    bank->m_msb = static_cast<uint8_t>(msb);
                    bank->m_lsb = static_cast<uint8_t>(lsb);
                } else {
                    bank = maps.AddBankTo(map, static_cast<uint8_t>(msb), static_cast<uint8_t>(lsb),
                                          static_cast<uint8_t>(patch.program),
                                          listFile.Text(patch.name));
                }
                CInstMaps::ShareKeyNames(
                    bank, kit.state == KitRef::Found ? Kit(kit.list, module) : nullptr);
                if (kit.state == KitRef::Missing &&
                    m_missingReported.insert(std::string(kit.name)).second) {
                    Report(kit.namedBy, Quoted("PatchNameList", listFile.Text(patches.name)),
                           Key(patch.place, "Patch UsesNoteNameList"), kit.name,
                           LoadReason::NoteListMissing, kit.name);
                }
                if (!first) first = bank;
                ++filed;
                ++(*m_fromLists)[list->source];
            }
        }
        return filed;
    }

    void ReportUnused() {
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const CMidnamFile& file = FileOf(s);
            if (!file.Readable()) continue;
            for (size_t i = 0; i < file.patchLists.size(); ++i) {
                if (m_patchListUsed[s][i]) continue;
                const MidnamPatchList& list = file.patchLists[i];
                Report(s, "PatchNameList", Key(list.place, "PatchNameList Name"),
                       file.Text(list.name), LoadReason::ListUnused, file.Text(list.name));
            }
            for (size_t i = 0; i < file.noteLists.size(); ++i) {
                if (m_noteListUsed[s][i]) continue;
                const MidnamNoteList& list = file.noteLists[i];
                Report(s, "NoteNameList", Key(list.place, "NoteNameList Name"),
                       file.Text(list.name), LoadReason::ListUnused, file.Text(list.name));
            }
        }
    }

    const std::vector<MidnamSource>& m_sources;
    int m_codePage;
    CLoadObserver* m_observer;
    // The lists by name: of each file, and the first of every file.
    std::vector<std::unordered_map<std::string_view, size_t>> m_patchListsOf;
    std::vector<std::unordered_map<std::string_view, size_t>> m_noteListsOf;
    std::unordered_map<std::string_view, ListRef> m_patchLists;
    std::unordered_map<std::string_view, ListRef> m_noteLists;
    std::vector<std::vector<bool>> m_patchListUsed;
    std::vector<std::vector<bool>> m_noteListUsed;
    std::vector<std::vector<bool>> m_patchListReported;
    std::map<ListRef, uint64_t> m_kitBytes;
    std::map<ListRef, uint64_t> m_kitHash;
    std::map<std::tuple<size_t, size_t, int, size_t, size_t, std::string_view, int, int>, Summary>
        m_summaries;
    std::map<ListRef, const CDrumKit*> m_kits;
    std::set<std::string> m_missingReported;
    // The first bank filed of each patch, for its later banks: by source, then by patch, melodic
    // and as a kit.
    std::map<size_t, std::vector<CBank*>> m_filed;
    std::vector<DevicePlan> m_devices;
    std::vector<size_t>* m_fromLists = nullptr;
};

}  // namespace

std::vector<MidnamDeviceInfo> MidnamDevices(const std::vector<MidnamSource>& sources) {
    CMidnamLoad load(sources, kUtf8CodePage, nullptr);
    std::vector<MidnamDeviceInfo> devices;
    for (const DevicePlan& plan : load.Devices()) {
        MidnamDeviceInfo info;
        info.source = plan.source;
        info.name = plan.name;
        for (const SetPlan& set : plan.sets) {
            if (set.repeats) continue;
            info.patches += set.total.patches;
            info.kits += set.total.kits;
        }
        devices.push_back(std::move(info));
    }
    return devices;
}

MidnamLoad LoadMidnamFiles(const std::vector<MidnamSource>& sources,
                           const std::vector<bool>& chosen, int codePage, CModuleDef& module,
                           CLoadObserver* observer, LoadBudget& budget) {
    CMidnamLoad load(sources, codePage, observer);
    return load.File(chosen, module, budget);
}

}  // namespace mapweld
