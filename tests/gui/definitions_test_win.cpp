// Step 2's choice of definitions: the list of the files' definitions with check boxes, what Next
// makes of it, and what is kept while the list of files stays the same.
#include "wizard_test_win.h"

#include <commctrl.h>

#include <map>
#include <set>

#include "res/messages.h"

using namespace guitest;

namespace {

HWND List(HWND hPage) { return ::GetDlgItem(hPage, IDC_LIST_DEFINITIONS); }

// The items of the list as the user reads them, each with its box.
struct Item {
    std::wstring text;
    bool bChecked;
    bool operator==(const Item& other) const {
        return text == other.text && bChecked == other.bChecked;
    }
};

std::vector<Item> Items(HWND hPage) {
    std::vector<Item> items;
    for (const auto& [text, bChecked] : ListViewItems(List(hPage)))
        items.push_back({text, bChecked});
    return items;
}

void ClickBox(HWND hPage, int nIndex) { ClickCheckBox(List(hPage), nIndex); }

std::wstring Shown(const char* name, int patches, int kits) {
    return Widen(name) + Widen(msg::why::kDefinitionPatches) + std::to_wstring(patches) +
           Widen(msg::why::kDefinitionKits) + std::to_wstring(kits) +
           Widen(msg::why::kDefinitionAfter);
}

class DefinitionsTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        m_synths = Fixture(L"synths.ins", kTwoSynthsIns);
        m_drums = Fixture(L"drums.imd", kDrumsOnlyImd);
    }

    // The bytes the command line writes for the .ins file, with the module name of the wizard's
    // field.
    std::string CommandLineOutput() {
        const std::wstring output = JoinPath(m_folder, L"cli.xml");
        EXPECT_EQ(
            RunProgram(CommandLineProgram(), {L"--name", L"Synth A", L"-o", output, m_synths}), 0u);
        return ReadBytes(output);
    }

    // Next on step 2, then the export to a file of the test's folder: its bytes.
    std::string Written() {
        Click(MainHwnd(), IDOK);
        ExpectStep(3);
        const std::wstring output = JoinPath(m_folder, L"wizard.xml");
        ScriptFileDialog(ChooseFile(output));
        Click(Page(3), IDC_BUTTON_EXPORT);
        ExpectBoxes({{msg::kWritten, MB_OK | MB_ICONINFORMATION}});
        return ReadBytes(output);
    }

    std::wstring m_synths;
    std::wstring m_drums;
};

}  // namespace

// A dropped .ins file of two definitions: step 2 lists both, checked, with what each holds; the
// label's mnemonic reaches the list. Files of one definition or none list nothing.
TEST_F(DefinitionsTest, TheListShowsTheDefinitionsOfTheFiles) {
    const std::wstring single = Fixture(L"single.ins",
                                        ".Patch Names\r\n[T]\r\n0=Solo\r\n"
                                        ".Instrument Definitions\r\n[Only One]\r\nPatch[0]=T\r\n");
    std::string document = "<?xml version=\"1.0\"?>\n<MIDINameDocument><Author>t</Author>\n";
    for (const char* model : {"M1", "M2"}) {
        document += std::string("<MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>") +
                    model +
                    "</Model><ChannelNameSet Name=\"S\"><PatchBank Name=\"B\"><MIDICommands>"
                    "<ControlChange Control=\"0\" Value=\"0\"/></MIDICommands><PatchNameList>"
                    "<Patch Number=\"0\" Name=\"P\" ProgramChange=\"0\"/></PatchNameList>"
                    "</PatchBank></ChannelNameSet></MasterDeviceNames>\n";
    }
    const std::wstring devices = Fixture(L"devices.midnam", document + "</MIDINameDocument>\n");
    const struct {
        const char* what;
        std::vector<std::wstring> files;
        std::vector<Item> items;  // shown; none: the list and its label are hidden
    } rows[] = {
        {"two definitions",
         {m_synths},
         {{Shown("Synth A", 2, 0), true}, {Shown("Synth B", 1, 1), true}}},
        {"beside an imd file",
         {m_drums, m_synths},
         {{Shown("Synth A", 2, 0), true}, {Shown("Synth B", 1, 1), true}}},
        {"the devices of a MIDNAM file",
         {devices},
         {{Shown("Acme M1", 1, 0), true}, {Shown("Acme M2", 1, 0), true}}},
        {"one definition", {single}, {}},
        {"imd files only", {m_drums, Fixture(L"inst.imd", kInstrumentsImd)}, {}},
        {"the same definitions again in a second file: each name once, with what both hold",
         {m_synths, Fixture(L"copy.ins", kTwoSynthsIns)},
         {{Shown("Synth A", 4, 0), true}, {Shown("Synth B", 2, 2), true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LoadToStep2(row.files);
        const bool bShown = !row.items.empty();
        EXPECT_EQ(::IsWindowVisible(List(Page(2))) != FALSE, bShown);
        EXPECT_EQ(::IsWindowVisible(::GetDlgItem(Page(2), IDC_STATIC_DEFINITIONS)) != FALSE,
                  bShown);
        if (bShown) {
            EXPECT_EQ(Items(Page(2)), row.items);
        }
        Click(MainHwnd(), IDC_BUTTON_BACK);
        Click(Page(1), IDC_BUTTON_CLEAR);
    }
    EXPECT_EQ(WindowText(::GetDlgItem(Page(2), IDC_STATIC_DEFINITIONS)),
              Widen("変換する定義(&I) :"));
}

// The names of the maps of a list, in order.
std::vector<std::string> MapNames(const CInstMaps& maps) {
    std::vector<std::string> names;
    for (int i = 0; i < maps.GetSize(); ++i) names.push_back(maps.GetAt(i)->m_strName);
    return names;
}

// Each row sets the boxes, presses Next and exports: the record holds the maps of the checked
// definitions only, and the file says the same. The boxes are kept when the wizard comes back
// with the same files, and filled afresh for other files.
TEST_F(DefinitionsTest, TheCheckedDefinitionsAreWhatTheModuleHolds) {
    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        std::vector<int> toggle;  // the boxes clicked, in order
        bool bAgainFromStep1;     // Back to step 1 and Next with the same files first
        std::vector<bool> checked;
        Names instruments;  // the maps of the record after Next
        Names drums;
    } rows[] = {
        {"every one, as loaded", {}, false, {true, true}, {"Synth A", "Synth B"}, {"Synth B"}},
        {"Synth A unchecked", {0}, false, {false, true}, {"Synth B"}, {"Synth B"}},
        {"kept after Back from step 3 and a reload of the same files",
         {},
         true,
         {false, true},
         {"Synth B"},
         {"Synth B"}},
        {"Synth A again, Synth B unchecked", {0, 1}, false, {true, false}, {"Synth A"}, {}},
        {"both again", {1}, false, {true, true}, {"Synth A", "Synth B"}, {"Synth B"}},
    };
    LoadToStep2({m_synths});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.bAgainFromStep1) {
            Click(MainHwnd(), IDC_BUTTON_BACK);
            Click(MainHwnd(), IDOK);
            ExpectStep(2);
        }
        for (const int nIndex : row.toggle) ClickBox(Page(2), nIndex);
        const std::vector<Item> items = Items(Page(2));
        ASSERT_EQ(items.size(), row.checked.size());
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].bChecked, row.checked[i]) << i;
        const std::string written = Written();
        EXPECT_EQ(MapNames(Main().GetModule()->m_instMaps), row.instruments);
        EXPECT_EQ(MapNames(Main().GetModule()->m_drumMaps), row.drums);
        EXPECT_EQ(Main().GetModule()->m_strName, "Synth A") << "the name field's";
        // Every map the file names is one of the record's.
        size_t maps = 0;
        for (size_t at = written.find("<Map Name="); at != std::string::npos;
             at = written.find("<Map Name=", at + 1))
            ++maps;
        EXPECT_EQ(maps, row.instruments.size() + row.drums.size()) << written;
        if (row.instruments.size() == 2) {
            EXPECT_EQ(written, CommandLineOutput()) << "every definition, as the command line";
        }
        Click(MainHwnd(), IDC_BUTTON_BACK);
        ExpectStep(2);
    }

    // Another list of files fills the list afresh, every box checked.
    ClickBox(Page(2), 0);
    Click(MainHwnd(), IDC_BUTTON_BACK);
    DropFiles(Page(1), {m_drums});
    Click(MainHwnd(), IDOK);
    ExpectStep(2);
    EXPECT_EQ(Items(Page(2)),
              (std::vector<Item>{{Shown("Synth A", 2, 0), true}, {Shown("Synth B", 1, 1), true}}));
}

// Nothing checked: Next says so, stays, and changes nothing; one box checked again goes on.
TEST_F(DefinitionsTest, NextNeedsOneDefinition) {
    LoadToStep2({m_synths});
    ClickBox(Page(2), 0);
    ClickBox(Page(2), 1);
    ::SetDlgItemTextW(Page(2), IDC_EDIT_NAME, L"not stored");
    Click(MainHwnd(), IDOK);
    ExpectBoxes({{msg::kChooseDefinitions, MB_OK | MB_ICONEXCLAMATION}});
    ExpectStep(2);
    EXPECT_EQ(Main().GetModule()->m_strName, "Synth A");
    EXPECT_EQ(::GetFocus(), List(Page(2))) << "the keyboard is where a box can be checked";
    for (const mapweld::DefinitionInfo& definition : Main().GetDefinitions())
        EXPECT_TRUE(definition.chosen) << definition.name << ": the record is the load's";

    ClickBox(Page(2), 1);
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, "not stored");
    std::vector<bool> chosen;
    for (const mapweld::DefinitionInfo& definition : Main().GetDefinitions())
        chosen.push_back(definition.chosen);
    EXPECT_EQ(chosen, (std::vector<bool>{false, true}));
}

namespace {

// Clicks 詳細... and closes what it opens: the lines of its list.
std::vector<std::wstring> DetailLines(HWND hPage) {
    DialogCloser closer;
    Click(hPage, IDC_BUTTON_DETAILS);
    EXPECT_EQ(closer.seen.size(), 1u);
    return closer.seen.empty() ? std::vector<std::wstring>() : closer.seen[0].items;
}

// An .ins file with an entry of every reason the reader passes an entry over or notes it.
const char kEveryReasonIns[] =
    ".Patch Names\r\n"
    "[Tones]\r\n"
    "0=Piano\r\n"
    "128=Too high\r\n"
    "5=\r\n"
    "not a line of a list\r\n"
    "[Loop A]\r\n"
    "BasedOn=Loop B\r\n"
    "1=Looped\r\n"
    "[Loop B]\r\n"
    "BasedOn=Loop A\r\n"
    "[Lost]\r\n"
    "BasedOn=Nowhere\r\n"
    ".Note Names\r\n"
    "[Keys]\r\n"
    "36=Kick\r\n"
    "200=Far\r\n"
    ".Instrument Definitions\r\n"
    "[Synth]\r\n"
    "BankSelMethod=7\r\n"
    "Patch[0]=Tones\r\n"
    "Patch[0]=Tones\r\n"
    "Patch[16384]=Tones\r\n"
    "Patch[1]=Nowhere\r\n"
    "Patch[2]=Loop A\r\n"
    "Patch[3]=Lost\r\n"
    "Key[0,0]=Keys\r\n"
    "Drum[0,0]=2\r\n"
    "Drum[9,0]=1\r\n"
    "Key[0,200]=Keys\r\n"
    "Bogus=1\r\n"
    "no value\r\n";

// The lines of `text` that start with `prefix`, without it.
std::vector<std::wstring> LinesAfter(const std::wstring& text, const std::wstring& prefix) {
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        start = end + 1;
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

}  // namespace

// Every entry of an .ins file that the reader passed over or noted is in the details, the same
// entries in the same order as the command line's --explain, each with a reason in Japanese, and
// no two reasons worded alike.
TEST_F(DefinitionsTest, TheDetailsListTheEntriesOfAnInsFileThatExplainLists) {
    const std::wstring file = Fixture(L"every-reason.ins", kEveryReasonIns);
    LoadToStep2({file});
    const std::vector<std::wstring> items = DetailLines(Page(2));

    const std::wstring explained = JoinPath(m_folder, L"explain.txt");
    ASSERT_EQ(
        RunProgramToFile(CommandLineProgram(),
                         {L"--explain", L"-o", JoinPath(m_folder, L"x.xml"), file}, explained),
        0u);
    const std::vector<std::wstring> expected =
        LinesAfter(Widen(ReadBytes(explained)), file + L": [");
    ASSERT_GE(expected.size(), 14u) << "an entry of every reason";
    std::vector<std::wstring> listed;
    for (const std::wstring& item : items) {
        if (item.rfind(file + L": [", 0) == 0) listed.push_back(item.substr(file.size() + 3));
    }
    ASSERT_EQ(listed.size(), expected.size());
    std::map<std::wstring, std::wstring> wordings;  // the command line's reason: the wizard's
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(Narrow(expected[i]));
        // "SECTION] KEY=VALUE: REASON" on both sides.
        const size_t entry = expected[i].find(L": ");
        ASSERT_NE(entry, std::wstring::npos);
        ASSERT_EQ(listed[i].substr(0, entry + 2), expected[i].substr(0, entry + 2));
        const std::wstring reason = listed[i].substr(entry + 2);
        EXPECT_NE(reason.find_first_of(Widen("はがをでにの。")), std::wstring::npos)
            << "a reason in Japanese: " << Narrow(reason);
        // The command line's reason names the list it is about; the wizard's does too.
        wordings.emplace(expected[i].substr(entry + 2), reason);
    }
    std::set<std::wstring> distinct;
    for (const auto& [english, japanese] : wordings) distinct.insert(japanese);
    EXPECT_EQ(distinct.size(), wordings.size()) << "two reasons worded alike";
}

// What the wizard says of a file of definitions as a whole: in the details of a load that worked,
// and under the message of one that failed.
TEST_F(DefinitionsTest, WhatAFileOfDefinitionsGivesIsTold) {
    const std::wstring bare =
        Fixture(L"bare.ins", ".Instrument Definitions\r\n[Numbers]\r\nPatch[0]=0..127\r\n");
    const std::wstring none = Fixture(L"none.ins", ".Instrument Definitions\r\n");
    const std::wstring named = Fixture(L"inst.imd", kInstrumentsImd);
    // Twelve definitions, each of one patch: the first ten are named.
    std::string twelve = ".Patch Names\r\n[T]\r\n0=Solo\r\n.Instrument Definitions\r\n";
    std::string tenNamed;
    for (int i = 1; i <= 12; ++i) {
        twelve += "[D" + std::to_string(i) + "]\r\nPatch[0]=T\r\n";
        if (i <= 10) tenNamed += (i > 1 ? "、「D" : "「D") + std::to_string(i) + "」";
    }
    const std::wstring many = Fixture(L"twelve.ins", twelve);
    const struct {
        const char* what;
        std::vector<std::wstring> files;
        std::wstring line;  // the details' first line, or with `bFails` the failed file's
        bool bFails;
    } rows[] = {
        {"a definition that gives no bank, beside a file that does",
         {bare, named},
         bare + L": " + Widen(msg::why::kNoBankGiven),
         false},
        {"a definition that gives no bank, alone",
         {bare},
         bare + L": " + Widen(msg::why::kNoBankGiven),
         true},
        {"no definition at all", {none}, none + L": " + Widen(msg::why::kNoDefinitions), true},
        {"several definitions, every one converted",
         {m_synths},
         m_synths + L": " + Widen("定義 2 個をすべて読み込みました: 「Synth A」、「Synth B」。") +
             Widen("変換する定義は手順 2 の一覧で選べます。"),
         false},
        {"twelve definitions: ten named, the rest counted",
         {many},
         many + L": " + Widen("定義 12 個をすべて読み込みました: " + tenNamed + "、他 2 件。") +
             Widen("変換する定義は手順 2 の一覧で選べます。"),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DropFiles(Page(1), row.files);
        Click(MainHwnd(), IDOK);
        if (row.bFails) {
            ExpectStep(1);
            ExpectBoxes(
                {{msg::kLoadFailed + ("\n\n" + Narrow(row.line)), MB_OK | MB_ICONEXCLAMATION}});
        } else {
            ExpectStep(2);
            const std::vector<std::wstring> lines = DetailLines(Page(2));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], row.line);
            Click(MainHwnd(), IDC_BUTTON_BACK);
        }
        Click(Page(1), IDC_BUTTON_CLEAR);
    }
}

// Only a definition that gives no bank checked: Next says why with the failed load's message and
// stays, the record and the boxes as they were; the other checked again goes on.
TEST_F(DefinitionsTest, AChoiceThatGivesNoModuleLosesNothing) {
    const std::wstring file = Fixture(L"one-empty.ins",
                                      ".Patch Names\r\n[T]\r\n0=Solo\r\n"
                                      ".Instrument Definitions\r\n[Full]\r\nPatch[0]=T\r\n"
                                      "[Numbers only]\r\nPatch[0]=0..127\r\n");
    LoadToStep2({file});
    ClickBox(Page(2), 0);
    Click(MainHwnd(), IDOK);
    ExpectBoxes(
        {{std::string(msg::kLoadFailed) + "\n\n" + Narrow(file) + ": " + msg::why::kNoBankGiven,
          MB_OK | MB_ICONEXCLAMATION}});
    ExpectStep(2);
    EXPECT_EQ(Items(Page(2)), (std::vector<Item>{{Shown("Full", 1, 0), false},
                                                 {Shown("Numbers only", 0, 0), true}}));
    EXPECT_EQ(Main().GetModule()->m_strName, "Full");
    EXPECT_EQ(Main().GetModule()->m_instMaps.GetSize(), 1);
    for (const mapweld::DefinitionInfo& definition : Main().GetDefinitions())
        EXPECT_TRUE(definition.chosen) << definition.name << ": the record is the load's";

    ClickBox(Page(2), 0);
    ClickBox(Page(2), 1);
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    EXPECT_EQ(Main().GetModule()->m_strName, "Full");
}
