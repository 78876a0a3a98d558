// The module as a tree, in its real window beside the live wizard: opened with the real buttons'
// mnemonic, worked with real keys through the dialog manager and the tree control, its rows read
// back from the control.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gui_support_win.h"
#include "live_wizard_win.h"
#include "res/messages.h"

using namespace guitest;

namespace {

CTreeCtrl& Tree(LiveWizard& wizard) { return wizard.Main().GetModuleTree().Tree(); }

// The item reached from the root through the children at `path`, each expanded on the way as a
// click on its button expands it; null where there is no such child.
HTREEITEM ItemAt(CTreeCtrl& tree, const std::vector<int>& path) {
    HTREEITEM hItem = tree.GetRootItem();
    for (const int index : path) {
        if (hItem == nullptr) return nullptr;
        tree.Expand(hItem, TVE_EXPAND);
        hItem = tree.GetChildItem(hItem);
        for (int i = 0; i < index && hItem != nullptr; ++i) hItem = tree.GetNextSiblingItem(hItem);
    }
    return hItem;
}

// The texts of the root as the examples give it, with the module name and folder shown.
std::wstring ExampleRoot(const std::string& name, const std::string& folder) {
    return Widen(name + "\u3000フォルダ: " + folder +
                 "\u3000インスト 2 マップ 62 バンク、ドラム 1 マップ 3 バンク");
}

class ModuleTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = MakeTempFolder();
        InstallSeams();
        const wchar_t* source = _wgetenv(L"MAPWELD_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "MAPWELD_SOURCE_DIR names the source folder";
        m_examples = {std::wstring(source) + L"\\examples\\ja\\instruments.imd",
                      std::wstring(source) + L"\\examples\\ja\\drums.imd"};
    }
    void TearDown() override {
        RemoveSeams();
        TakeBoxes();
        TakeFileDialogRequests();
        RemoveFolder(m_folder);
    }

    // Alt+P on the visible page: the window of the tree comes, with the keyboard on the tree.
    HWND OpenTree(LiveWizard& wizard) {
        wizard.Press(Alt('P'));
        HWND hWindow = wizard.WaitForBox();
        EXPECT_NE(hWindow, nullptr) << "the tree did not come";
        if (hWindow == nullptr) return nullptr;
        EXPECT_EQ(hWindow, wizard.Main().GetModuleTree().GetSafeHwnd());
        EXPECT_EQ(WindowText(hWindow), Widen("音源定義の内容"));
        EXPECT_EQ(::GetWindow(hWindow, GW_OWNER), wizard.MainHwnd());
        HWND hTree = ::GetDlgItem(hWindow, IDC_TREE_MODULE);
        EXPECT_TRUE(wizard.WaitForFocus(hTree)) << "the keyboard is not on the tree";
        return hTree;
    }

    std::wstring m_folder;
    std::vector<std::wstring> m_examples;
};

}  // namespace

// Every level of the Japanese example, opened from step 3: the root with the stored name and its
// counts, the maps of both kinds, programs counted from 1, banks with MSB and LSB or "—" where
// none is sent, and drum keys with their note names, key 60 being C4.
TEST_F(ModuleTreeTest, EveryLevelOfTheJapaneseExample) {
    LiveWizard wizard;
    DropFiles(wizard.Main().GetStep(EStep::Imd)->GetSafeHwnd(), m_examples);
    wizard.Press(Enter());
    wizard.Press(Enter());
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_BUTTON_EXPORT) << "step 3";
    ASSERT_NE(OpenTree(wizard), nullptr);

    CTreeCtrl& tree = Tree(wizard);
    const struct {
        std::vector<int> path;
        std::string text;
        int nChildren;
    } rows[] = {
        {{}, "", 3},
        // The instrument maps in the order of the files, then the drum-set maps.
        {{0}, "[インスト] 標準マップ", 42},
        {{0, 0}, "1: アコースティック ピアノ", 1},
        {{0, 0, 0}, "MSB 0 / LSB 0: アコースティック ピアノ", 0},
        {{0, 41}, "128: 銃声", 1},
        {{1}, "[インスト] バリエーション", 7},
        {{1, 0}, "1: アコースティック ピアノ", 4},
        {{1, 0, 1}, "MSB 8 / LSB 0: ピアノ ワイド", 0},
        {{1, 0, 3}, "MSB 0 / LSB 1: ピアノ ソフト", 0},
        {{2}, "[ドラム] ドラムセット", 3},
        {{2, 0}, "1: スタンダード セット", 1},
        {{2, 0, 0}, "MSB — / LSB —: スタンダード セット", 47},
        // The named keys only, by number.
        {{2, 0, 0, 0}, "35 (B1): アコースティック バスドラム", 0},
        {{2, 0, 0, 25}, "60 (C4): ハイ ボンゴ", 0},
        {{2, 1}, "9: スタンダード セット", 1},
        {{2, 2}, "49: 和楽器 セット", 1},
        {{2, 2, 0, 11}, "57 (A3): ソロ 柝", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        HTREEITEM hItem = ItemAt(tree, row.path);
        ASSERT_NE(hItem, nullptr);
        EXPECT_EQ(tree.GetItemText(hItem),
                  row.path.empty() ? ExampleRoot("ソフト音源 表現力", "(なし)") : Widen(row.text));
        tree.Expand(hItem, TVE_EXPAND);
        EXPECT_EQ(tree.GetChildCount(hItem), row.nChildren);
        EXPECT_FALSE(tree.IsItemBold(hItem)) << "every name is written as it stands";
    }
    EXPECT_FALSE(::IsWindowVisible(
        ::GetDlgItem(wizard.Main().GetModuleTree().GetSafeHwnd(), IDC_STATIC_MARKED)));
}

// The tree under the keyboard, opened from step 2: each row presses keys in the tree as it was
// left by the row before and says which row is then selected and whether it is expanded. The
// dialog manager leaves the tree's own keys (arrows, +, -, *, Home, End, letters typed to find a
// row) to the tree, and takes Tab and Escape.
TEST_F(ModuleTreeTest, TheKeyboardWorksTheTree) {
    LiveWizard wizard;
    DropFiles(wizard.Main().GetStep(EStep::Imd)->GetSafeHwnd(), m_examples);
    wizard.Press(Enter());
    HWND hTree = OpenTree(wizard);
    ASSERT_NE(hTree, nullptr);
    CTreeCtrl& tree = Tree(wizard);
    const std::wstring root = ExampleRoot("ソフト音源 表現力", "(なし)");
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), root) << "the root, at the start";
    EXPECT_TRUE(tree.IsExpanded(tree.GetRootItem()));

    const struct {
        const char* what;
        std::vector<Key> keys;
        std::wstring typed;
        std::string selected;  // empty: the root
        bool bExpanded;
    } rows[] = {
        {"Down to the first map", {{VK_DOWN}}, L"", "[インスト] 標準マップ", false},
        {"Right expands it", {{VK_RIGHT}}, L"", "[インスト] 標準マップ", true},
        {"Right again goes to its first program",
         {{VK_RIGHT}},
         L"",
         "1: アコースティック ピアノ",
         false},
        // Before any key that types a character (+, -, *): the tree takes the characters typed
        // within a moment as one search. Wine's tree finds rows by letters, digits and signs;
        // Windows' by any character.
        {"typing a row's first characters finds it", {}, L"25", "25: ナイロン弦 ギター", false},
        {"Left goes back to the map", {{VK_LEFT}}, L"", "[インスト] 標準マップ", true},
        {"minus collapses it", {{VK_SUBTRACT}}, L"", "[インスト] 標準マップ", false},
        {"plus expands it", {{VK_ADD}}, L"", "[インスト] 標準マップ", true},
        {"Left collapses it", {{VK_LEFT}}, L"", "[インスト] 標準マップ", false},
        {"End goes to the last row", {{VK_END}}, L"", "[ドラム] ドラムセット", false},
        {"star expands everything under it", {{VK_MULTIPLY}}, L"", "[ドラム] ドラムセット", true},
        {"End goes to the last key", {{VK_END}}, L"", "57 (A3): ソロ 柝", false},
        {"Home goes to the root", {{VK_HOME}}, L"", "", true},
        {"Tab goes to Close and back", {Tab(), Tab()}, L"", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const Key& key : row.keys) wizard.Press(key);
        if (!row.typed.empty()) wizard.Type(row.typed);
        EXPECT_EQ(wizard.Focus(), hTree);
        HTREEITEM hSelected = tree.GetSelectedItem();
        ASSERT_NE(hSelected, nullptr);
        EXPECT_EQ(tree.GetItemText(hSelected), row.selected.empty() ? root : Widen(row.selected));
        EXPECT_EQ(tree.IsExpanded(hSelected), row.bExpanded);
    }

    // Escape closes the window, and the keyboard is back in the wizard.
    HWND hWindow = wizard.Main().GetModuleTree().GetSafeHwnd();
    wizard.Press(Escape());
    EXPECT_TRUE(wizard.WaitUntilClosed(hWindow));
    EXPECT_TRUE(wizard.Running());
    wizard.ActivateWindow(wizard.MainHwnd());
    EXPECT_TRUE(::IsChild(wizard.MainHwnd(), wizard.Focus()));

    // Opened again it remembers nothing: the root is selected, the maps collapsed. Enter on the
    // tree presses Close.
    hTree = OpenTree(wizard);
    ASSERT_NE(hTree, nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), root);
    EXPECT_FALSE(tree.IsExpanded(tree.GetChildItem(tree.GetRootItem())));
    hWindow = wizard.Main().GetModuleTree().GetSafeHwnd();
    wizard.Press(Enter());
    EXPECT_TRUE(wizard.WaitUntilClosed(hWindow));
    EXPECT_TRUE(wizard.Running());
}

// What is typed on step 2 shows in the root at once, while the tree is open: a character the file
// cannot hold as '?', on a bold row, with the note under the tree; the name made right again, the
// row is plain. What step 2's Next stores stays shown on step 3; Back on step 1 stores nothing.
TEST_F(ModuleTreeTest, TheNameTypedOnStep2ShowsInTheRoot) {
    LiveWizard wizard;
    DropFiles(wizard.Main().GetStep(EStep::Imd)->GetSafeHwnd(), m_examples);
    wizard.Press(Enter());
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_EDIT_NAME);
    ASSERT_NE(OpenTree(wizard), nullptr);
    CTreeCtrl& tree = Tree(wizard);
    HWND hNote = ::GetDlgItem(wizard.Main().GetModuleTree().GetSafeHwnd(), IDC_STATIC_MARKED);

    // The keyboard is back on the button that opened the tree.
    wizard.ActivateWindow(wizard.MainHwnd());
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_BUTTON_VIEW);
    const struct {
        const char* what;
        std::vector<Key> keys;
        std::string typed;
        std::wstring root;
        bool bMarked;
    } rows[] = {
        {"a new name over the selected one",
         {ShiftTab(), ShiftTab()},
         "新しい音源",
         ExampleRoot("新しい音源", "(なし)"),
         false},
        {"a character Shift-JIS lacks", {}, "\u00E9", ExampleRoot("新しい音源?", "(なし)"), true},
        {"a folder", {Tab()}, "楽器", ExampleRoot("新しい音源?", "楽器"), true},
        {"the character taken out again",
         {ShiftTab(), {VK_END}, {VK_BACK}},
         "",
         ExampleRoot("新しい音源", "楽器"),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const Key& key : row.keys) wizard.Press(key);
        if (!row.typed.empty()) wizard.Type(Widen(row.typed));
        const HTREEITEM hRoot = tree.GetRootItem();
        EXPECT_EQ(tree.GetItemText(hRoot), row.root);
        EXPECT_EQ(tree.IsItemBold(hRoot), row.bMarked);
        EXPECT_EQ(::IsWindowVisible(hNote) != FALSE, row.bMarked);
    }
    EXPECT_TRUE(::IsWindowVisible(wizard.Main().GetModuleTree().GetSafeHwnd()));

    // Next stores the name with '?' once the user says yes: step 3 shows what was stored, still
    // marked, and so does step 2 again after Back.
    wizard.Type(Widen("\u00E9"));
    ScriptBoxAnswer(IDYES);
    wizard.Press(Enter());
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_BUTTON_EXPORT) << "step 3";
    EXPECT_EQ(TakeBoxes().size(), 1u) << "the question about the character";
    for (int nStep : {3, 2}) {
        SCOPED_TRACE(nStep);
        EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), ExampleRoot("新しい音源?", "楽器"));
        EXPECT_TRUE(tree.IsItemBold(tree.GetRootItem()));
        if (nStep == 3) {
            for (const Key& key : {Tab(), Tab(), Space()}) wizard.Press(key);
            ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_EDIT_NAME) << "step 2";
        }
    }

    // Another name typed, then Back stores nothing: on step 1 the root shows the stored name
    // again. A new load closes the window, whose module is gone. (The details button, which now
    // lists the character, is one more tab stop before Next and Back.)
    wizard.Type(Widen("別名"));
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), ExampleRoot("別名", "楽器"));
    HWND hWindow = wizard.Main().GetModuleTree().GetSafeHwnd();
    for (const Key& key : {Tab(), Tab(), Tab(), Tab(), Tab(), Space()}) wizard.Press(key);
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_LIST_FILES) << "step 1";
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), ExampleRoot("新しい音源?", "楽器"));
    wizard.Press(Enter());
    EXPECT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_EDIT_NAME) << "step 2";
    EXPECT_FALSE(::IsWindow(hWindow));
}

// A module of 100,352 banks (8 maps of 128 programs of 98 banks) opens and expands down to a
// program's banks. The time it takes to open is printed, not checked: the machine may be busy.
TEST_F(ModuleTreeTest, ALargeModuleOpensAndExpands) {
    std::string imd = "[IMD]\r\nName=Large\r\n";
    constexpr int kMaps = 8;
    constexpr int kBanks = 98;
    for (int map = 1; map <= kMaps; ++map)
        imd += std::to_string(map) + "=Map" + std::to_string(map) + "\r\n";
    for (int map = 1; map <= kMaps; ++map) {
        imd += "[Map" + std::to_string(map) + "]\r\nName=Map " + std::to_string(map) + "\r\n";
        int entry = 0;
        for (int program = 0; program < 128; ++program) {
            for (int bank = 0; bank < kBanks; ++bank) {
                imd += std::to_string(++entry) + "=N," + std::to_string(bank) + ",0," +
                       std::to_string(program) + ",Tone " + std::to_string(program + 1) + "-" +
                       std::to_string(bank) + "\r\n";
            }
        }
    }
    const std::wstring path = JoinPath(m_folder, L"large.imd");
    WriteBytes(path, imd);

    LiveWizard wizard;
    DropFiles(wizard.Main().GetStep(EStep::Imd)->GetSafeHwnd(), {path});
    wizard.Press(Enter());
    ASSERT_EQ(::GetDlgCtrlID(wizard.Focus()), IDC_EDIT_NAME) << "step 2";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(OpenTree(wizard), nullptr);
    const auto opened = std::chrono::steady_clock::now();
    std::fprintf(
        stderr, "the tree of %d banks opened in %lld ms\n", kMaps * 128 * kBanks,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(opened - start).count()));
    CTreeCtrl& tree = Tree(wizard);
    EXPECT_EQ(
        tree.GetItemText(tree.GetRootItem()),
        Widen("Large\u3000フォルダ: (なし)\u3000インスト 8 マップ 100352 バンク、ドラム 0 マップ 0 "
              "バンク"));
    EXPECT_EQ(tree.GetChildCount(tree.GetRootItem()), kMaps);

    for (const Key& key : {Key{VK_END}, Key{VK_RIGHT}, Key{VK_RIGHT}, Key{VK_END}, Key{VK_RIGHT}})
        wizard.Press(key);
    HTREEITEM hProgram = tree.GetSelectedItem();
    EXPECT_EQ(tree.GetItemText(hProgram), Widen("128: Tone 128-0"));
    EXPECT_TRUE(tree.IsExpanded(hProgram));
    EXPECT_EQ(tree.GetChildCount(hProgram), kBanks);
    wizard.Press({VK_END});
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), Widen("MSB 97 / LSB 0: Tone 128-97"));
}
