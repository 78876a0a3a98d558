#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/module_def.h"
#include "model/module_walk.h"
#include "test_util.h"

namespace {

// Counts live objects, to prove that the owning arrays delete each object exactly once.
struct Counted {
    static int live;
    Counted() { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ModuleDef, NewRecordIsEmpty) {
    CModuleDef module;
    EXPECT_EQ(module.m_strName, "");
    EXPECT_EQ(module.m_strFolder, "");
    EXPECT_EQ(module.m_instMaps.GetSize(), 0);
    EXPECT_EQ(module.m_drumMaps.GetSize(), 0);
}

TEST(InstMaps, MapsKeepCreationOrderAndSlotsKeepAdditionOrder) {
    CInstMaps maps;
    maps.AddBank("A", 0, 0, 5, "first");
    maps.AddBank("B", 1, 1, 5, "other");
    maps.AddBank("A", 2, 3, 5, "second");
    ASSERT_EQ(maps.GetSize(), 2);
    EXPECT_EQ(maps[0]->m_strName, "A");
    EXPECT_EQ(maps[1]->m_strName, "B");
    const CPC& slot = maps[0]->m_pc[5];
    ASSERT_EQ(slot.GetSize(), 2);
    EXPECT_EQ(testutil::BankAt(slot, 0)->m_strName, "first");
    EXPECT_EQ(testutil::BankAt(slot, 1)->m_strName, "second");
    EXPECT_EQ(testutil::BankAt(slot, 1)->m_msb, 2);
    EXPECT_EQ(testutil::BankAt(slot, 1)->m_lsb, 3);
    EXPECT_EQ(maps.GetMap("A"), maps[0]);
}

TEST(InstMaps, NamesCompareByteForByte) {
    CInstMaps maps;
    maps.AddBank("Piano", 0, 0, 0, "x");
    maps.AddBank("piano", 0, 0, 0, "x");
    // Shift-JIS names that differ only in a trail byte are two maps.
    maps.AddBank("\x83\x5C", 0, 0, 0, "x");
    maps.AddBank("\x83\x5D", 0, 0, 0, "x");
    EXPECT_EQ(maps.GetSize(), 4);
}

TEST(InstMaps, DuplicateBanksAreKeptAndEdgeSlotsUsed) {
    CInstMaps maps;
    CBank* first = maps.AddBank("M", 255, 255, 0, "Same");
    CBank* second = maps.AddBank("M", 255, 255, 0, "Same");
    maps.AddBank("M", 7, 9, 127, "Last");
    EXPECT_NE(first, second);
    const CInstMap& map = *maps[0];
    EXPECT_EQ(map.m_pc[0].GetSize(), 2);
    EXPECT_EQ(map.m_pc[127].GetSize(), 1);
    for (int program = 1; program < 127; ++program) EXPECT_TRUE(map.m_pc[program].IsEmpty());
    EXPECT_EQ(first->m_msb, 255);
    EXPECT_EQ(first->m_lsb, 255);
    for (size_t key = 0; key < CToneNames::kCount; ++key) EXPECT_EQ(first->m_strTone[key], "");
    EXPECT_FALSE(first->m_strTone.AnyNamed());
}

TEST(ToneNames, AKitIsSharedByTheBanksThatNameIt) {
    CInstMaps maps;
    CDrumKit* kit = maps.AddKit("Standard");
    maps.SetTone(kit, 3, "");  // an empty name stores nothing
    EXPECT_EQ(kit->m_nNamed, 0u);
    maps.SetTone(kit, 127, "Crash");
    maps.SetTone(kit, 0, "Low");
    CBank* first = maps.AddBank("Drums", 255, 255, 0, "Standard");
    CBank* second = maps.AddBank("Drums", 0, 1, 16, "Standard");
    CBank* bare = maps.AddBank("Drums", 0, 2, 16, "Bare");
    CInstMaps::UseKit(first, kit);
    CInstMaps::UseKit(second, kit);
    for (const CBank* bank : {first, second}) {
        EXPECT_EQ(bank->m_strName, "Standard");
        EXPECT_TRUE(bank->m_strTone.AnyNamed());
        EXPECT_EQ(bank->m_strTone[127], "Crash");
        EXPECT_EQ(bank->m_strTone[0], "Low");
        EXPECT_EQ(bank->m_strTone[1], "");
    }
    EXPECT_EQ(first->m_strTone.Kit(), second->m_strTone.Kit());
    EXPECT_FALSE(bare->m_strTone.AnyNamed());
    // Clearing a name is seen by every bank of the kit.
    maps.SetTone(kit, 127, "");
    maps.SetTone(kit, 0, "");
    EXPECT_FALSE(second->m_strTone.AnyNamed());
    EXPECT_EQ(first->m_strTone[127], "");
}

// Names are views of the collection's own copies: the bytes given need not outlive the call, and
// names of every length (an empty one, one longer than a block of the store) come back whole.
// The walk visits maps in creation order, the slots that hold banks from program 0 to 127, the
// banks of a slot in the order they were added, and the named keys of a kit from 0 to 127.
TEST(ModuleWalk, VisitsEveryLevelInOrderAndSkipsWhatIsEmpty) {
    CInstMaps maps;
    maps.AddBank("B", 0, 0, 127, "b127");
    maps.AddBank("A", 0, 0, 3, "a3");
    maps.AddBank("B", 0, 0, 0, "b0");
    CBank* kitBank = maps.AddBank("B", 0, 0, 127, "kit");
    CDrumKit* kit = maps.AddKit("Kit");
    maps.SetTone(kit, 127, "Last");
    maps.SetTone(kit, 0, "First");
    maps.SetTone(kit, 5, "Cleared");
    maps.SetTone(kit, 5, "");
    CInstMaps::UseKit(kitBank, kit);

    std::string walked;
    ForEachMap(maps, [&](const CInstMap& map) {
        walked += "map " + map.m_strName + ";";
        ForEachSlot(map, [&](int program, const CPC& slot) {
            walked +=
                " slot " + std::to_string(program) + "(" + std::to_string(slot.GetSize()) + "):";
            for (const CBank& bank : slot) {
                walked += " " + std::string(bank.m_strName);
                ForEachTone(bank.m_strTone, [&](size_t key, const CName& tone) {
                    walked += " " + std::to_string(key) + "=" + std::string(tone);
                });
            }
        });
        walked += "\n";
    });
    EXPECT_EQ(walked,
              "map B; slot 0(1): b0 slot 127(2): b127 Kit 0=First 127=Last\n"
              "map A; slot 3(1): a3\n");

    std::string banks;
    ForEachBank(maps, [&](const CInstMap& map, int program, const CBank& bank) {
        banks += map.m_strName + std::to_string(program) + ":" + std::string(bank.m_strName) + " ";
    });
    EXPECT_EQ(banks, "B0:b0 B127:b127 B127:Kit A3:a3 ");
}

TEST(InstMaps, NamesAreCopiedIntoTheCollection) {
    CInstMaps maps;
    std::vector<std::string> names = {"", "x", std::string(70000, 'L'), "\x83\x5C\0tail"};
    names.back().assign("\x83\x5C\0tail", 7);
    std::vector<CBank*> banks;
    for (int round = 0; round < 2000; ++round) {
        std::string name = names[static_cast<size_t>(round) % names.size()];
        banks.push_back(maps.AddBank("M", 0, 0, static_cast<uint8_t>(round % 128), name));
        name.assign(name.size(), '?');  // the caller's bytes change; the bank's do not
    }
    for (size_t i = 0; i < banks.size(); ++i)
        EXPECT_EQ(banks[i]->m_strName, names[i % names.size()]);
    EXPECT_EQ(maps.BankCount(), 2000u);
    // The banks of a slot, front to back, by iteration and by index.
    const CPC& slot = maps[0]->m_pc[5];
    int index = 0;
    for (const CBank& bank : slot) EXPECT_EQ(&bank, testutil::BankAt(slot, index++));
    EXPECT_EQ(index, slot.GetSize());
}

TEST(AutoDeletePtrArray, DeletesEveryObjectOnce) {
    {
        CAutoDeletePtrArray<Counted*, Counted*> array;
        for (int i = 0; i < 100; ++i) array.Add(std::make_unique<Counted>());
        EXPECT_EQ(Counted::live, 100);
    }
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
