#include <gtest/gtest.h>

#include "model/ModuleDef.h"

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
    EXPECT_EQ(slot[0]->m_strName, "first");
    EXPECT_EQ(slot[1]->m_strName, "second");
    EXPECT_EQ(slot[1]->m_msb, 2);
    EXPECT_EQ(slot[1]->m_lsb, 3);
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

TEST(ToneNames, SetAndClear) {
    CToneNames tones;
    tones.Set(3, "");  // an empty name stores nothing
    EXPECT_FALSE(tones.AnyNamed());
    tones.Set(127, "Crash");
    EXPECT_TRUE(tones.AnyNamed());
    EXPECT_EQ(tones[127], "Crash");
    tones.Set(127, "");
    EXPECT_FALSE(tones.AnyNamed());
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
