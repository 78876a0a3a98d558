/*
 * Fills and reads the module record: AddBank has GetMap find or create the map, then appends to
 * one of its program slots, while a bank's key names take memory only from the first non-empty
 * one.
 */
#include "model/ModuleDef.h"

#include <cassert>

const std::string& CToneNames::operator[](size_t key) const {
    // Returned by reference for a bank without names, so it has to outlive the call.
    static const std::string empty;
    assert(key < kCount);
    return m_names ? (*m_names)[key] : empty;
}

void CToneNames::Set(size_t key, std::string name) {
    assert(key < kCount);
    if (!m_names) {
        // Clearing a name when none is stored must not allocate the 128 strings.
        if (name.empty()) return;
        m_names = std::make_unique<std::array<std::string, kCount>>();
    }
    (*m_names)[key] = std::move(name);
}

bool CToneNames::AnyNamed() const {
    if (!m_names) return false;
    for (const std::string& name : *m_names) {
        if (!name.empty()) return true;
    }
    return false;
}

CInstMap* CInstMaps::GetMap(const std::string& name) {
    auto found = m_mapByName.find(name);
    if (found != m_mapByName.end()) return found->second;
    CInstMap* map = Add(std::make_unique<CInstMap>(name));
    m_mapByName.emplace(name, map);
    return map;
}

CBank* CInstMaps::AddBank(const std::string& mapName, uint8_t msb, uint8_t lsb, uint8_t program,
                          const std::string& bankName) {
    assert(program < CInstMap::kProgramCount);
    CInstMap* map = GetMap(mapName);
    return map->m_pc[program].Add(std::make_unique<CBank>(bankName, msb, lsb));
}
