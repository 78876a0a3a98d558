/*
 * Builds the record by appending only: names are packed into character blocks, banks into arrays
 * of banks, and neither moves once allocated, so the views and pointers handed out hold until the
 * collection is destroyed. Adding a bank finds or creates its map, takes the next unused bank,
 * links it at the tail of the program's slot and then fills it in. Kits are stored apart, and
 * banks point to them.
 */
#include "model/module_def.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <ostream>

std::ostream& operator<<(std::ostream& out, const CName& name) {
    return out << std::string_view(name);
}

CName CNameStore::Add(std::string_view text) {
    if (text.empty()) return CName();
    if (text.size() > m_nFree) {
        // Blocks grow with the store, from a few names up to kBlock bytes; a name longer than a
        // quarter of the next block gets a block of its own.
        constexpr size_t kFirstBlock = size_t(1) << 10;
        constexpr size_t kBlock = size_t(1) << 16;
        // The first block is 1024 bytes, so a name over 256 bytes that does not fit the free space
        // gets its own block; m_pFree stays put, and later names go on filling the current block.
        const size_t block = std::min(kBlock, std::max(kFirstBlock, m_nStored));
        if (text.size() > block / 4) {
            m_blocks.emplace_back(new char[text.size()]);
            m_nStored += text.size();
            std::memcpy(m_blocks.back().get(), text.data(), text.size());
            return CName(m_blocks.back().get(), text.size());
        }
        m_blocks.emplace_back(new char[block]);
        m_nStored += block;
        m_pFree = m_blocks.back().get();
        m_nFree = block;
    }
    std::memcpy(m_pFree, text.data(), text.size());
    const CName name(m_pFree, text.size());
    m_pFree += text.size();
    m_nFree -= text.size();
    return name;
}

CInstMap* CInstMaps::GetMap(std::string_view name) {
    auto found = m_mapByName.find(name);
    if (found != m_mapByName.end()) return found->second;
    CInstMap* map = Add(std::make_unique<CInstMap>(std::string(name)));
    // The key must view the map's own constant name, since the caller's text may not outlive the
    // call.
    m_mapByName.emplace(map->m_strName, map);
    return map;
}

CBank* CInstMaps::NewBank(CPC& slot) {
    if (m_nFreeBanks == 0) {
        // Sizes run 16, 16, 32, 64 and so on up to 4096, as m_nBanks equals the capacity so far
        // whenever a block is needed.
        const size_t size = std::min(kBlock, std::max(kFirstBlock, m_nBanks));
        m_banks.emplace_back(new CBank[size]);
        m_pFreeBank = m_banks.back().get();
        m_nFreeBanks = size;
    }
    CBank* bank = m_pFreeBank++;
    --m_nFreeBanks;
    ++m_nBanks;
    if (slot.m_pLast) {
        slot.m_pLast->m_pNext = bank;
    } else {
        slot.m_pFirst = bank;
    }
    slot.m_pLast = bank;
    ++slot.m_nCount;
    return bank;
}

CBank* CInstMaps::AddBank(std::string_view mapName, uint8_t msb, uint8_t lsb, uint8_t program,
                          std::string_view bankName) {
    return AddBankTo(*GetMap(mapName), msb, lsb, program, bankName);
}

CBank* CInstMaps::AddBankTo(CInstMap& map, uint8_t msb, uint8_t lsb, uint8_t program,
                            std::string_view bankName) {
    assert(program < CInstMap::kProgramCount);
    CBank* bank = NewBank(map.m_pc[program]);
    bank->m_strName = m_names.Add(bankName);
    bank->m_msb = msb;
    bank->m_lsb = lsb;
    return bank;
}

CBank* CInstMaps::AddCopy(const CBank& bank, CPC& slot) {
    // Fields are copied singly because m_pNext belongs to the slot's chain, which NewBank has just
    // set.
    CBank* copy = NewBank(slot);
    copy->m_strName = bank.m_strName;
    copy->m_msb = bank.m_msb;
    copy->m_lsb = bank.m_lsb;
    copy->m_strTone = bank.m_strTone;
    return copy;
}

CDrumKit* CInstMaps::AddKit(std::string_view name) {
    m_kits.push_back(std::make_unique<CDrumKit>());
    m_kits.back()->m_strName = m_names.Add(name);
    return m_kits.back().get();
}

void CInstMaps::SetTone(CDrumKit* kit, size_t key, std::string_view name) {
    assert(key < CDrumKit::kCount);
    CName& tone = kit->m_keyNames[key];
    // Uncounting the old name first keeps m_nNamed right when a key is renamed or cleared.
    kit->m_nNamed -= tone.empty() ? 0 : 1;
    tone = m_names.Add(name);
    kit->m_nNamed += tone.empty() ? 0 : 1;
}

void CInstMaps::UseKit(CBank* bank, const CDrumKit* kit) {
    bank->m_strName = kit->m_strName;
    bank->m_strTone.m_pKit = kit;
}
