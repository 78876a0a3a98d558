// The one walk over a module record: the maps of a collection in the order they were created,
// the slots of a map that hold banks by program number (0 to 127), the banks of a slot in the
// order they were added, and the named keys of a drum kit by note number. Each level is its own
// function, so that a caller goes as deep as it needs and does its own work between levels (the
// XML export opens and closes an element around each map and each slot).
#pragma once

#include <cstddef>

#include "model/module_def.h"

// Every map of the collection: f(const CInstMap& map).
template <class F>
void ForEachMap(const CInstMaps& maps, F&& f) {
    for (int i = 0; i < maps.GetSize(); ++i) f(static_cast<const CInstMap&>(*maps[i]));
}

// Every slot of the map that holds at least one bank: f(int program, const CPC& slot).
template <class F>
void ForEachSlot(const CInstMap& map, F&& f) {
    for (int program = 0; program < CInstMap::kProgramCount; ++program) {
        const CPC& slot = map.m_pc[static_cast<size_t>(program)];
        if (!slot.IsEmpty()) f(program, slot);
    }
}

// Every bank of the map, slot by slot: f(int program, const CBank& bank).
template <class F>
void ForEachBank(const CInstMap& map, F&& f) {
    ForEachSlot(map, [&f](int program, const CPC& slot) {
        for (const CBank& bank : slot) f(program, bank);
    });
}

// Every bank of the collection, map by map: f(const CInstMap& map, int program, const CBank& bank).
template <class F>
void ForEachBank(const CInstMaps& maps, F&& f) {
    ForEachMap(maps, [&f](const CInstMap& map) {
        ForEachBank(map, [&f, &map](int program, const CBank& bank) { f(map, program, bank); });
    });
}

// Every named key of the kit: f(size_t key, const CName& name), name never empty.
template <class F>
void ForEachTone(const CDrumKit& kit, F&& f) {
    for (size_t key = 0; key < CDrumKit::kCount; ++key) {
        if (!kit.m_keyNames[key].empty()) f(key, kit.m_keyNames[key]);
    }
}

// Every named key of a bank (those of its kit; an instrument bank has none).
template <class F>
void ForEachTone(const CToneNames& tones, F&& f) {
    if (tones.Kit()) ForEachTone(*tones.Kit(), f);
}
