// The module as a tree of rows, read a level at a time: what each level gives, slices of a level,
// the names as the output's encoding holds them, and a large module whose root and one map are
// read without the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/module_view.h"
#include "model/module_def.h"

namespace {

using mapweld::CModuleView;
using mapweld::ViewLevel;
using mapweld::ViewNode;
using mapweld::ViewRow;

std::vector<std::string> Names(const std::vector<ViewRow>& rows) {
    std::vector<std::string> names;
    for (const ViewRow& row : rows) names.push_back(row.name.text);
    return names;
}

// Two instrument maps and a drum map with a kit; an instrument bank that shares a kit's key
// names shows none (the export writes keys only for drum sets).
class ModuleView : public ::testing::Test {
  protected:
    void SetUp() override {
        m_module.m_strName = "Synth";
        m_module.m_instMaps.AddBank("Lead", 0, 0, 0, "Saw");
        m_module.m_instMaps.AddBank("Lead", 255, 3, 0, "Square");
        CBank* shared = m_module.m_instMaps.AddBank("Lead", 1, 255, 127, "Last");
        m_module.m_instMaps.AddBank("Pad", 0, 0, 4, "Warm");
        CBank* drums = m_module.m_drumMaps.AddBank("Kits", 255, 255, 16, "");
        CDrumKit* kit = m_module.m_drumMaps.AddKit("Standard");
        m_module.m_drumMaps.SetTone(kit, 0, "Low");
        m_module.m_drumMaps.SetTone(kit, 60, "Middle");
        m_module.m_drumMaps.SetTone(kit, 127, "High");
        CInstMaps::UseKit(drums, kit);
        CInstMaps::ShareKeyNames(shared, kit);
    }

    CModuleDef m_module;
};

TEST_F(ModuleView, EachLevelGivesItsRows) {
    const CModuleView view(m_module, {932, 932});
    const mapweld::ViewRoot root = view.Root();
    EXPECT_EQ(root.name.text, "Synth");
    EXPECT_EQ(root.instrumentMaps, 2u);
    EXPECT_EQ(root.instrumentBanks, 4u);
    EXPECT_EQ(root.drumMaps, 1u);
    EXPECT_EQ(root.drumBanks, 1u);

    const std::vector<ViewRow> maps = view.Children(ViewNode());
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(Names(maps), (std::vector<std::string>{"Lead", "Pad", "Kits"}));
    EXPECT_FALSE(maps[1].node.drums);
    EXPECT_TRUE(maps[2].node.drums);
    EXPECT_EQ(maps[0].children, 2u);

    const std::vector<ViewRow> programs = view.Children(maps[0].node);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].number, 1);
    EXPECT_EQ(programs[0].name.text, "Saw");  // the first bank's, as the export names a program
    EXPECT_EQ(programs[1].number, 128);
    EXPECT_EQ(programs[0].children, 2u);

    const std::vector<ViewRow> banks = view.Children(programs[0].node);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[1].name.text, "Square");
    EXPECT_EQ(banks[1].msb, ViewRow::kNotSent);
    EXPECT_EQ(banks[1].lsb, 3);
    const std::vector<ViewRow> last = view.Children(programs[1].node);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].children, 0u);
    EXPECT_TRUE(view.Children(last[0].node).empty());

    const std::vector<ViewRow> kit = view.Children(view.Children(maps[2].node)[0].node);
    ASSERT_EQ(kit.size(), 1u);
    EXPECT_EQ(kit[0].name.text, "Standard");
    EXPECT_EQ(kit[0].node.level, ViewLevel::Bank);
    const std::vector<ViewRow> keys = view.Children(kit[0].node);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(view.ChildCount(kit[0].node), 3u);
    const struct {
        int key;
        const char* note;
        const char* name;
    } expected[] = {{0, "C-1", "Low"}, {60, "C4", "Middle"}, {127, "G9", "High"}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].number, expected[i].key);
        EXPECT_STREQ(keys[i].note, expected[i].note);
        EXPECT_EQ(keys[i].name.text, expected[i].name);
        EXPECT_EQ(keys[i].children, 0u);
    }
}

// A front end fills a level in slices; the slices join into the whole level, and a slice past
// the end is empty.
TEST_F(ModuleView, SlicesOfALevelJoinIntoTheLevel) {
    const CModuleView view(m_module, {932, 932});
    const ViewNode program = view.Children(view.Children(ViewNode())[0].node)[0].node;
    const ViewNode bank =
        view.Children(view.Children(view.Children(ViewNode())[2].node)[0].node)[0].node;
    const struct {
        ViewNode node;
        size_t first, count;
        std::vector<std::string> names;
    } rows[] = {
        {ViewNode(), 1, 5, {"Pad", "Kits"}},
        {ViewNode(), 0, 1, {"Lead"}},
        {ViewNode(), 3, 1, {}},
        {program, 1, 1, {"Square"}},
        {program, 2, 1, {}},
        {bank, 1, 1, {"Middle"}},
        {bank, 2, CModuleView::kAll, {"High"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Names(view.Children(row.node, row.first, row.count)), row.names);
    }
}

// Names as the output's encoding holds them: what windows-1252 lacks stands as '?' and the row
// says so; a program may carry a name of its own (a module file read back).
TEST_F(ModuleView, NamesAsWritten) {
    m_module.m_strName = "\x83\x5C\x83\x74\x83\x67 Synth";     // ソフト
    m_module.m_instMaps.AddBank("Caf\x81\x45", 0, 0, 9, "x");  // ・
    mapweld::ProgramNames programNames;
    programNames[&m_module.m_instMaps[0]->m_pc[0]] = "Given";
    const CModuleView view(m_module, {932, 1252}, &programNames);
    const mapweld::ViewRoot root = view.Root();
    EXPECT_EQ(root.name.text, "??? Synth");
    EXPECT_TRUE(root.name.lacking);
    EXPECT_FALSE(root.folder.lacking);
    const std::vector<ViewRow> maps = view.Children(ViewNode());
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[2].name.text, "Caf?");
    EXPECT_TRUE(maps[2].name.lacking);
    EXPECT_FALSE(maps[0].name.lacking);
    EXPECT_EQ(view.Children(maps[0].node)[0].name.text, "Given");
    const mapweld::ViewName typed = view.AsWritten("\x95\x5C Caf");  // 表, typed on step 2
    EXPECT_EQ(typed.text, "? Caf");
    EXPECT_TRUE(typed.lacking);
}

// 100,000 banks in one slot and 127 other maps: the root and one small map are read without
// reading the large slot, and a slice at its end comes back whole.
TEST(ModuleViewLarge, RootAndOneMapWithoutTheRest) {
    CModuleDef module;
    for (int i = 0; i < 100000; ++i) module.m_instMaps.AddBank("Big", 0, 0, 0, "b");
    for (int i = 0; i < 127; ++i)
        module.m_instMaps.AddBank("Map " + std::to_string(i), 0, 0, 1, "s");
    const CModuleView view(module, {932, 932});
    EXPECT_EQ(view.Root().instrumentBanks, 100127u);
    const std::vector<ViewRow> maps = view.Children(ViewNode(), 100, 1);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].name.text, "Map 99");
    const ViewRow program = view.Children(maps[0].node)[0];
    EXPECT_EQ(program.number, 2);
    const ViewNode big = view.Children(view.Children(ViewNode(), 0, 1)[0].node)[0].node;
    EXPECT_EQ(view.ChildCount(big), 100000u);
    EXPECT_EQ(view.Children(big, 99998).size(), 2u);
}

}  // namespace
