/*
 * Shows a module as a tree of rows: root, maps, programs, banks and the named keys of drum banks.
 * Nothing is cached: a ViewNode carries indexes and a bank pointer into the module, and ChildCount
 * and Children look the data up again on each call, so a node holds only while the module is
 * unchanged. Children builds any window of rows, and each name passes through AsWritten, so that
 * it appears as the output's encoding will leave it.
 */
#include "convert/module_view.h"

#include <algorithm>

#include "platform/codepage.h"

namespace mapweld {

namespace {

// The slot of `program` in the map of `node`.
const CPC& Slot(const CInstMaps& maps, const ViewNode& node) {
    return maps[static_cast<int>(node.map)]->m_pc[static_cast<size_t>(node.program)];
}

// Empty slots are not shown, so this count must follow the same test as the Map case of Children.
size_t ProgramsOf(const CInstMap& map) {
    size_t programs = 0;
    for (const CPC& slot : map.m_pc) programs += slot.IsEmpty() ? 0 : 1;
    return programs;
}

// The keys shown under a bank: the named keys of a drum bank (an instrument bank's keys are not
// written).
size_t KeysOf(const ViewNode& bank) {
    // An instrument bank gives 0 even if it has a kit. The count kept in the kit has to match the
    // non-empty names that Children walks.
    if (!bank.drums || !bank.pBank) return 0;
    const CDrumKit* kit = bank.pBank->m_strTone.Kit();
    return kit ? kit->m_nNamed : 0;
}

// How many of `total` rows from `first` fit in `count`.
size_t Taken(size_t total, size_t first, size_t count) {
    // With 10 rows, first 8 and count 5 this gives 2. The test comes first because `total - first`
    // is unsigned and would wrap to a huge number when `first` lies beyond the end.
    return first >= total ? 0 : std::min(count, total - first);
}

}  // namespace

const char* NoteName(int key) {
    static const char* const kNames[128] = {
        "C-1", "C#-1", "D-1", "D#-1", "E-1", "F-1", "F#-1", "G-1", "G#-1", "A-1", "A#-1", "B-1",
        "C0",  "C#0",  "D0",  "D#0",  "E0",  "F0",  "F#0",  "G0",  "G#0",  "A0",  "A#0",  "B0",
        "C1",  "C#1",  "D1",  "D#1",  "E1",  "F1",  "F#1",  "G1",  "G#1",  "A1",  "A#1",  "B1",
        "C2",  "C#2",  "D2",  "D#2",  "E2",  "F2",  "F#2",  "G2",  "G#2",  "A2",  "A#2",  "B2",
        "C3",  "C#3",  "D3",  "D#3",  "E3",  "F3",  "F#3",  "G3",  "G#3",  "A3",  "A#3",  "B3",
        "C4",  "C#4",  "D4",  "D#4",  "E4",  "F4",  "F#4",  "G4",  "G#4",  "A4",  "A#4",  "B4",
        "C5",  "C#5",  "D5",  "D#5",  "E5",  "F5",  "F#5",  "G5",  "G#5",  "A5",  "A#5",  "B5",
        "C6",  "C#6",  "D6",  "D#6",  "E6",  "F6",  "F#6",  "G6",  "G#6",  "A6",  "A#6",  "B6",
        "C7",  "C#7",  "D7",  "D#7",  "E7",  "F7",  "F#7",  "G7",  "G#7",  "A7",  "A#7",  "B7",
        "C8",  "C#8",  "D8",  "D#8",  "E8",  "F8",  "F#8",  "G8",  "G#8",  "A8",  "A#8",  "B8",
        "C9",  "C#9",  "D9",  "D#9",  "E9",  "F9",  "F#9",  "G9",
    };
    // The mask keeps any int inside the table: 60 gives "C4", 127 gives "G9", and 128 comes round
    // to "C-1".
    return kNames[key & 127];
}

CModuleView::CModuleView(const CModuleDef& module, const NameCodePages& pages,
                         const ProgramNames* programNames)
    : m_module(module), m_pages(pages), m_programNames(programNames) {}

// Codes the name for the output, collecting in `lacking` the characters it cannot hold, then
// converts it back for display. `coded` is the buffer handed to Coded and must live as long as the
// view `written` is used.
ViewName CModuleView::AsWritten(std::string_view name) const {
    ViewName shown;
    std::string coded;
    const std::string_view written = m_pages.Coded(name, coded, shown.lacking);
    // Back in the names' code page, where a character the output lacks stays '?'.
    shown.text = m_pages.from == m_pages.to ? std::string(written)
                                            : ConvertCodePage(written, m_pages.to, m_pages.from);
    return shown;
}

ViewRoot CModuleView::Root() const {
    ViewRoot root;
    root.name = AsWritten(m_module.m_strName);
    root.folder = AsWritten(m_module.m_strFolder);
    root.instrumentMaps = static_cast<size_t>(m_module.m_instMaps.GetSize());
    root.instrumentBanks = m_module.m_instMaps.BankCount();
    root.drumMaps = static_cast<size_t>(m_module.m_drumMaps.GetSize());
    root.drumBanks = m_module.m_drumMaps.BankCount();
    return root;
}

// `index` counts within the instrument maps or within the drum maps, as `drums` says, not among
// the root's children.
ViewRow CModuleView::MapRow(bool drums, size_t index) const {
    const CInstMap& map = *Maps(drums)[static_cast<int>(index)];
    ViewRow row;
    row.node.level = ViewLevel::Map;
    row.node.drums = drums;
    row.node.map = index;
    row.name = AsWritten(map.m_strName);
    row.children = ProgramsOf(map);
    return row;
}

// The slot must hold at least one bank, since without a given name the first bank's is used;
// Children keeps to this by passing over empty slots. The row's node starts as a copy of the map's
// and so keeps its list and index.
ViewRow CModuleView::ProgramRow(const ViewNode& map, int program) const {
    ViewRow row;
    row.node = map;
    row.node.level = ViewLevel::Program;
    row.node.program = program;
    row.number = program + 1;
    const CPC& slot = Slot(Maps(map.drums), row.node);
    // Names are found by the slot's address, so `programNames` must come from this very module.
    // Without it the iterator is a placeholder that the null test below keeps from being compared.
    const auto given =
        m_programNames ? m_programNames->find(&slot) : ProgramNames::const_iterator();
    if (m_programNames && given != m_programNames->end()) {
        row.name = AsWritten(given->second);
    } else {
        row.name = AsWritten(slot.begin()->m_strName);
    }
    row.children = static_cast<size_t>(slot.GetSize());
    return row;
}

ViewRow CModuleView::BankRow(const ViewNode& program, size_t index, const CBank& bank) const {
    ViewRow row;
    row.node = program;
    row.node.level = ViewLevel::Bank;
    row.node.bank = index;
    // Points into the module, not at a copy, and must be set before KeysOf, which reads the kit
    // through it.
    row.node.pBank = &bank;
    row.msb = bank.m_msb;
    row.lsb = bank.m_lsb;
    row.name = AsWritten(bank.m_strName);
    row.children = KeysOf(row.node);
    return row;
}

// Must equal the number of rows Children gives for the same node when asked for all of them; a
// change to what one counts belongs in the other too.
size_t CModuleView::ChildCount(const ViewNode& node) const {
    switch (node.level) {
        case ViewLevel::Root:
            return static_cast<size_t>(m_module.m_instMaps.GetSize() +
                                       m_module.m_drumMaps.GetSize());
        case ViewLevel::Map:
            return ProgramsOf(*Maps(node.drums)[static_cast<int>(node.map)]);
        case ViewLevel::Program:
            return static_cast<size_t>(Slot(Maps(node.drums), node).GetSize());
        case ViewLevel::Bank:
            return KeysOf(node);
        case ViewLevel::Key:
            break;
    }
    return 0;
}

std::vector<ViewRow> CModuleView::Children(const ViewNode& node, size_t first, size_t count) const {
    std::vector<ViewRow> rows;
    size_t at = 0;  // the index among the children of the next one found
    // `at` moves on for every child found, wanted or not. With programs 1, 5 and 9 in use, first 1
    // and count 1, program 1 is passed over as child 0, program 5 becomes the row, and the loop
    // ends.
    const auto wanted = [&]() { return at >= first && rows.size() < count; };
    switch (node.level) {
        case ViewLevel::Root: {
            const size_t instruments = static_cast<size_t>(m_module.m_instMaps.GetSize());
            const size_t all = instruments + static_cast<size_t>(m_module.m_drumMaps.GetSize());
            // Reserving by Taken rather than by `count` lets a caller pass a huge count to mean
            // all rows.
            rows.reserve(Taken(all, first, count));
            // Maps can be reached by index, so this starts at `first` directly. Instrument maps
            // come first: with 3 of them, child 3 is drum map 0.
            for (at = first; at < all && rows.size() < count; ++at) {
                rows.push_back(at < instruments ? MapRow(false, at)
                                                : MapRow(true, at - instruments));
            }
            break;
        }
        case ViewLevel::Map: {
            const CInstMap& map = *Maps(node.drums)[static_cast<int>(node.map)];
            for (int program = 0; program < CInstMap::kProgramCount && rows.size() < count;
                 ++program) {
                if (map.m_pc[static_cast<size_t>(program)].IsEmpty()) continue;
                if (wanted()) rows.push_back(ProgramRow(node, program));
                ++at;
            }
            break;
        }
        case ViewLevel::Program: {
            const CPC& slot = Slot(Maps(node.drums), node);
            rows.reserve(Taken(static_cast<size_t>(slot.GetSize()), first, count));
            for (const CBank& bank : slot) {
                if (rows.size() >= count) break;
                // `at` is the bank's place in the slot, counted from the first bank even when the
                // window starts later, so a bank's node is the same whatever window it was fetched
                // in.
                if (wanted()) rows.push_back(BankRow(node, at, bank));
                ++at;
            }
            break;
        }
        case ViewLevel::Bank: {
            // Also guards the next line: a count above 0 means that the bank pointer and its kit
            // are not null.
            if (KeysOf(node) == 0) break;
            const CDrumKit& kit = *node.pBank->m_strTone.Kit();
            for (int key = 0; key < static_cast<int>(CDrumKit::kCount) && rows.size() < count;
                 ++key) {
                const CName& tone = kit.m_keyNames[static_cast<size_t>(key)];
                if (tone.empty()) continue;
                if (wanted()) {
                    ViewRow row;
                    row.node = node;
                    row.node.level = ViewLevel::Key;
                    row.node.key = key;
                    // Keys are shown from 0 as they are, unlike programs, which are shown from 1.
                    row.number = key;
                    row.note = NoteName(key);
                    row.name = AsWritten(tone);
                    rows.push_back(std::move(row));
                }
                ++at;
            }
            break;
        }
        case ViewLevel::Key:
            break;
    }
    return rows;
}

NameCodePages ViewCodePages(const ConversionResult& conversion) {
    NameCodePages pages;
    pages.from = conversion.namesCodePage;
    pages.to = conversion.namesCodePage;
    // The output's encoding is known only once the module was planned with a template that could
    // be read. In other cases both pages stay equal, and AsWritten then skips the conversion back.
    if (conversion.stop == ConversionStop::None &&
        conversion.plan.outcome != ExportOutcome::TemplateUnreadable)
        pages.to = conversion.plan.encoding.codePage;
    return pages;
}

}  // namespace mapweld
