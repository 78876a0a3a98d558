// The .ins reader: one row per rule of the format on a small file of its own, each checked against
// the module written out by hand and the entries the loader reports, in reading order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/conversion.h"
#include "ins/ins_file.h"
#include "ins/ins_loader.h"
#include "model/module_walk.h"
#include "module_dump.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace {

using mapweld::CInsFile;
using mapweld::InsDefinitions;
using mapweld::LoadInsFile;

using testutil::DumpModule;

// Runs small .ins texts held in memory through CInsFile::Parse and LoadInsFile, and compares what
// comes out with expected values written by hand. The table rows go through Load, which turns the
// filled module into text and the load log into plain records, so that one row can state both
// results. The two tests after the table parse for themselves, because they look at what Load does
// not hand back: the counts InsDefinitions gives, and the return value and stop of a load under a
// LoadBudget.
struct Reported {
    std::string section;
    std::string key;
    LoadReason reason;
    // Takes in all three fields, so comparing two vectors of these also checks the number of
    // entries and their order.
    bool operator==(const Reported& other) const {
        return section == other.section && key == other.key && reason == other.reason;
    }
};

// Lets a failed comparison show the entries in readable form; the reason appears as its number in
// LoadReason.
std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << "[" << r.section << "] " << r.key << " " << static_cast<int>(r.reason);
}

// The two results of one load, kept apart so that a failure shows whether the module or the report
// is wrong.
struct Loaded {
    std::string module;  // the name, then DumpModule
    std::vector<Reported> reported;
};

// Loads the definitions of `text` for which `chosen` says so (all when it is empty).
Loaded Load(const std::string& text, std::vector<bool> chosen = {}) {
    const auto file = CInsFile::Parse("t.ins", text, mapweld::kShiftJisCodePage);
    // The loader gets one flag per definition, in the order InsDefinitions lists them, so "all" is
    // spelled out as that many true values. A text with two definitions gives {true, true}.
    if (chosen.empty()) chosen.assign(InsDefinitions(*file).size(), true);
    CModuleDef module;
    mapweld::CLoadLog log;
    // A fresh budget with its default limit for each load, so no load counts against another.
    LoadBudget budget;
    LoadInsFile(*file, chosen, module, &log, budget);
    // The name goes in as a first line of its own, which is why each expected module text opens
    // with "name S" or the like.
    Loaded loaded{"name " + module.m_strName + "\n" + DumpModule(module), {}};
    // The log's entries are copied into the local type of the same name, which keeps just the
    // section, the key and the reason; anything else an entry explains is not compared here.
    for (const mapweld::Reported& entry : log.Explained())
        loaded.reported.push_back({entry.section, entry.key, entry.reason});
    return loaded;
}

// A common head for texts that need some patches and a kit. It ends inside the note-name part, so
// whatever is appended must open its own part first. It must stay above kRows, whose texts are
// built from it when the program starts, in order of definition.
const std::string kGm =
    ".Patch Names\r\n[GM]\r\n0=Piano\r\n1=Bright\r\n2=Organ\r\n"
    ".Note Names\r\n[Kit]\r\n36=Kick\r\n38=Snare\r\n";

// One case of the table; the rule's wording is printed with a failure and is the way to find the
// row.
struct Row {
    const char* rule;
    std::string text;
    // Programs are written from 1 although the file counts from 0, so "0=Piano" appears as "1
    // Piano". After the name come MSB/LSB, with "-" for a half that is not sent, and then a kit's
    // keys in braces, numbered as in the file.
    std::string module;
    // The order matters. In the row with Drum[7,0], that line stands before Drum[0,1] in the text
    // but is expected after it: whether a bank has a list can be told only when the whole
    // definition is read, since a later Patch[] line may give it.
    std::vector<Reported> reported;
};

using R = LoadReason;

// Two rows traced. Patch[385] is 3 * 128 + 1, hence 3/1; its halves differ, so the BankSelMethod
// rows show which one is left out, and method 1 counts although its line follows the Patch[] line.
// In the row on Drum and Key order, program 2 of bank 0 is a kit because Drum[0,2]=1 goes before
// Drum[0,*]=0, and it takes Kit from Key[*,*]. Program 1 of bank 1 matches both Key[1,*] and
// Key[*,1]; the bank's line wins, so its key is 42=Hat and not 40=Tom.
const Row kRows[] = {
    // ---- layout ----
    {"a patch list of another part is not a patch list",
     ".Controller Names\r\n[GM]\r\n0=Bank\r\n.Patch Names\r\n[P]\r\n0=Piano\r\n"
     ".Instrument Definitions\r\n[S]\r\nPatch[0]=GM\r\nPatch[1]=P\r\n",
     "name S\nI S\n  1 Piano 0/1\n",
     {{"S", "Patch[0]", R::ListMissing}}},
    {"comments, blanks and names that hold brackets, ';' and '='",
     "; a comment\r\n.Patch Names\r\n  ; indented comment\r\n[Kits [A]]\r\n 0 = [88] Std; 1 \r\n"
     "1=A=B\r\n\r\n.Instrument Definitions\r\n[S]\r\nPatch[0]=Kits [A]\r\n",
     "name S\nI S\n  1 [88] Std; 1 0/0\n  2 A=B 0/0\n",
     {}},
    {"a Shift-JIS name whose trail byte is ']'",
     ".Patch Names\r\n[\x83\x5D]\r\n0=\x83\x5D]\r\n.Instrument Definitions\r\n[S]\r\n"
     "Patch[0]=\x83\x5D\r\n",
     "name S\nI S\n  1 \x83\x5D] 0/0\n",
     {}},
    {"a list opened again goes on; lines outside a list and before any part are left",
     "0=Stray\r\n.Patch Names\r\n0=Stray\r\n[P]\r\n0=Piano\r\n.Note Names\r\n[K]\r\n1=k\r\n"
     ".Patch Names\r\n[P]\r\n1=Bright\r\n.Instrument Definitions\r\n[S]\r\nPatch[0]=P\r\n",
     "name S\nI S\n  1 Piano 0/0\n  2 Bright 0/0\n",
     {}},
    {"list lines that are neither a number nor BasedOn, and numbers past 127",
     ".Patch Names\r\n[P]\r\nName=x\r\nno value\r\n128=Far\r\n0=Piano\r\n"
     ".Instrument Definitions\r\n[S]\r\nPatch[0]=P\r\n",
     "name S\nI S\n  1 Piano 0/0\n",
     {{"P", "Name", R::ListLineUnread},
      {"P", "no value", R::ListLineUnread},
      {"P", "128", R::ProgramOutOfRange}}},
    // ---- patch and note lists ----
    {"BasedOn takes the other list first, then the list's own lines",
     kGm + ".Patch Names\r\n[Var]\r\n1=Warm\r\nBasedOn=GM\r\n5=Pad\r\n"
           ".Instrument Definitions\r\n[S]\r\nPatch[0]=Var\r\n",
     "name S\nI S\n  1 Piano 0/0\n  2 Warm 0/0\n  3 Organ 0/0\n  6 Pad 0/0\n",
     {}},
    {"a chain of BasedOn is followed to its end",
     kGm + ".Patch Names\r\n[A]\r\nBasedOn=GM\r\n0=A0\r\n[B]\r\nBasedOn=A\r\n1=B1\r\n"
           ".Instrument Definitions\r\n[S]\r\nPatch[0]=B\r\n",
     "name S\nI S\n  1 A0 0/0\n  2 B1 0/0\n  3 Organ 0/0\n",
     {}},
    {"a cycle of BasedOn stops where it closes",
     ".Patch Names\r\n[A]\r\nBasedOn=B\r\n0=A0\r\n[B]\r\nBasedOn=A\r\n0=B0\r\n1=B1\r\n"
     ".Instrument Definitions\r\n[S]\r\nPatch[0]=A\r\n",
     "name S\nI S\n  1 A0 0/0\n  2 B1 0/0\n",
     {{"B", "BasedOn", R::BasedOnCycle}}},
    {"an empty value removes an entry; one that removes nothing is a patch with no name",
     kGm + ".Patch Names\r\n[Var]\r\nBasedOn=GM\r\n1=\r\n[Own]\r\n0=Piano\r\n0=\r\n3=\r\n"
           ".Instrument Definitions\r\n[S]\r\nPatch[0]=Var\r\nPatch[1]=Own\r\n",
     "name S\nI S\n  1 Piano 0/0\n  3 Organ 0/0\n",
     {{"Own", "3", R::PatchNameless}}},
    {"the built-in lists of bare numbers give nothing, unless the file has such a list",
     ".Patch Names\r\n[1..128]\r\n0=Own\r\n[P]\r\nBasedOn=0..127\r\n5=Pad\r\n"
     ".Instrument Definitions\r\n[S]\r\nPatch[0]=0..127\r\nPatch[1]=1..128\r\nPatch[2]=P\r\n",
     "name S\nI S\n  1 Own 0/1\n  6 Pad 0/2\n",
     {}},
    {"a missing list, as Patch[], as Key[] and as BasedOn",
     kGm + ".Patch Names\r\n[Var]\r\nBasedOn=Nowhere\r\n0=V\r\n.Instrument Definitions\r\n[S]\r\n"
           "Patch[0]=Var\r\nPatch[1]=None\r\nKey[0,0]=NoKeys\r\nDrum[0,0]=1\r\n",
     "name S\nD S\n  1 V 0/0\n",
     {{"Var", "BasedOn", R::ListMissing},
      {"S", "Patch[1]", R::ListMissing},
      {"S", "Key[0,0]", R::ListMissing}}},
    // ---- instrument definitions ----
    {"Patch[B] gives MSB B/128 and LSB B%128; Patch[*] sends neither",
     kGm + ".Instrument Definitions\r\n[S]\r\nPatch[16383]=GM\r\nPatch[*]=GM\r\nPatch[129]=GM\r\n",
     "name S\nI S\n  1 Piano 127/127\n  1 Piano -/-\n  1 Piano 1/1\n  2 Bright 127/127\n"
     "  2 Bright -/-\n  2 Bright 1/1\n  3 Organ 127/127\n  3 Organ -/-\n  3 Organ 1/1\n",
     {}},
    {"a later Patch[B] takes the place of the earlier; an empty one removes it",
     kGm + ".Patch Names\r\n[One]\r\n0=Solo\r\n.Instrument Definitions\r\n[S]\r\nPatch[0]=GM\r\n"
           "Patch[5]=GM\r\nPatch[0]=One\r\nPatch[5]=\r\n",
     "name S\nI S\n  1 Solo 0/0\n",
     {{"S", "Patch[0]", R::PatchLineReplaced}}},
    {"a bank over 16383, or not a number, is passed over",
     kGm + ".Instrument Definitions\r\n[S]\r\nPatch[16384]=GM\r\nPatch[x]=GM\r\nPatch[-1]=GM\r\n"
           "Patch[1]=GM\r\n",
     "name S\nI S\n  1 Piano 0/1\n  2 Bright 0/1\n  3 Organ 0/1\n",
     {{"S", "Patch[16384]", R::BankOutOfRange},
      {"S", "Patch[x]", R::BankOutOfRange},
      {"S", "Patch[-1]", R::BankOutOfRange}}},
    {"BankSelMethod 1 sends the MSB only",
     ".Patch Names\r\n[P]\r\n0=Piano\r\n.Instrument Definitions\r\n[S]\r\nPatch[385]=P\r\n"
     "BankSelMethod=1\r\n",
     "name S\nI S\n  1 Piano 3/-\n",
     {}},
    {"BankSelMethod 2 sends the LSB only",
     ".Patch Names\r\n[P]\r\n0=Piano\r\n.Instrument Definitions\r\n[S]\r\nBankSelMethod=2\r\n"
     "Patch[385]=P\r\n",
     "name S\nI S\n  1 Piano -/1\n",
     {}},
    {"BankSelMethod 3 sends neither; any other value reads as 0",
     ".Patch Names\r\n[P]\r\n0=Piano\r\n.Instrument Definitions\r\n[S]\r\nBankSelMethod=3\r\n"
     "Patch[385]=P\r\n[T]\r\nBankSelMethod=7\r\nPatch[385]=P\r\n",
     "name S\nI S\n  1 Piano -/-\nI T\n  1 Piano 3/1\n",
     {{"T", "BankSelMethod", R::BankSelMethodUnknown}}},
    {"Drum and Key: [B,P] before [B,*] before [*,P] before [*,*]",
     kGm + ".Note Names\r\n[Other]\r\n40=Tom\r\n[Third]\r\n42=Hat\r\n"
           ".Instrument Definitions\r\n[S]\r\nPatch[0]=GM\r\nPatch[1]=GM\r\nDrum[*,*]=1\r\n"
           "Drum[0,*]=0\r\nDrum[0,2]=1\r\nKey[*,*]=Kit\r\nKey[*,1]=Other\r\nKey[1,*]=Third\r\n",
     "name S\nI S\n  1 Piano 0/0\n  2 Bright 0/0\nD S\n  1 Piano 0/1 {42=Hat}\n"
     "  2 Bright 0/1 {42=Hat}\n  3 Organ 0/0 {36=Kick,38=Snare}\n  3 Organ 0/1 {42=Hat}\n",
     {}},
    {"a kit without a Key list has no key names; a Key list's empty value removes a key",
     kGm + ".Note Names\r\n[Less]\r\nBasedOn=Kit\r\n38=\r\n.Instrument Definitions\r\n[S]\r\n"
           "Patch[*]=GM\r\nDrum[*,0]=1\r\nDrum[*,1]=1\r\nKey[*,1]=Less\r\n",
     "name S\nI S\n  3 Organ -/-\nD S\n  1 Piano -/-\n  2 Bright -/- {36=Kick}\n",
     {}},
    {"Drum and Key on a bank no Patch[] line gives; a Drum flag neither 0 nor 1",
     kGm + ".Instrument Definitions\r\n[S]\r\nPatch[0]=GM\r\nDrum[7,0]=1\r\nKey[9,*]=Kit\r\n"
           "Drum[0,1]=yes\r\nDrum[0,200]=1\r\nKey[x,1]=Kit\r\n",
     "name S\nI S\n  1 Piano 0/0\n  2 Bright 0/0\n  3 Organ 0/0\n",
     {{"S", "Drum[0,1]", R::DrumFlagUnread},
      {"S", "Drum[0,200]", R::ProgramOutOfRange},
      {"S", "Key[x,1]", R::BankOutOfRange},
      {"S", "Drum[7,0]", R::NoListForBank},
      {"S", "Key[9,*]", R::NoListForBank}}},
    {"lines a module has no place for: controllers are left, the unknown are reported",
     kGm + ".Instrument Definitions\r\n[S]\r\nControl=Std\r\nRPN=Std\r\nPatch[0]=GM\r\n"
           "Colour=Red\r\nTone[0]=GM\r\nNoValue\r\n",
     "name S\nI S\n  1 Piano 0/0\n  2 Bright 0/0\n  3 Organ 0/0\n",
     {{"S", "Colour", R::DefinitionLineUnread},
      {"S", "Tone[0]", R::DefinitionLineUnread},
      {"S", "NoValue", R::DefinitionLineUnread}}},
    // ---- grouping ----
    {"one instrument map and one drum-set map per definition, named after it; programs "
     "ascending, banks of a program in Patch[] order; the module named after the first",
     ".Patch Names\r\n[Hi]\r\n9=Nine\r\n2=Two\r\n[Lo]\r\n2=Low\r\n"
     ".Instrument Definitions\r\n[Empty]\r\nPatch[0]=1..128\r\n[A]\r\nPatch[5]=Hi\r\n"
     "Patch[3]=Lo\r\nPatch[4]=Lo\r\nDrum[4,*]=1\r\n[B]\r\nPatch[0]=Lo\r\n",
     "name A\nI A\n  3 Two 0/5\n  3 Low 0/3\n  10 Nine 0/5\nI B\n  3 Low 0/0\nD A\n  3 Low 0/4\n",
     {}},
};

// Holds no state of its own; it exists so that each row runs as a separate test.
class InsRule : public testing::TestWithParam<Row> {};

TEST_P(InsRule, LoadsAsTheRuleSays) {
    const Row& row = GetParam();
    const Loaded loaded = Load(row.text);
    // Neither check ends the test, so a row that breaks both ways shows both differences in one
    // run.
    EXPECT_EQ(loaded.module, row.module) << row.rule;
    EXPECT_EQ(loaded.reported, row.reported) << row.rule;
}

// Takes the whole table, so a rule added to kRows is run without any change here.
INSTANTIATE_TEST_SUITE_P(Rules, InsRule, testing::ValuesIn(kRows));

// The definitions chosen, and what each gives as --list counts it.
TEST(Ins, ChosenDefinitionsAndTheirCounts) {
    // A has one bank of three programs, and Drum[0,0]=1 turns Piano into a kit: two patches and
    // one kit. B gives the same list to two banks, Patch[*] and Patch[1], so it counts 2 * 3 = 6
    // patches.
    const std::string text =
        kGm +
        ".Instrument Definitions\r\n[A]\r\nPatch[0]=GM\r\nDrum[0,0]=1\r\nKey[0,0]=Kit\r\n"
        "[B]\r\nPatch[*]=GM\r\nPatch[1]=GM\r\n";
    const auto file = CInsFile::Parse("t.ins", text, mapweld::kShiftJisCodePage);
    const std::vector<mapweld::InsDefinition> definitions = InsDefinitions(*file);
    // Ends the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].name, "A");
    EXPECT_EQ(definitions[0].patches, 2u);
    EXPECT_EQ(definitions[0].kits, 1u);
    EXPECT_EQ(definitions[1].patches, 6u);
    EXPECT_EQ(definitions[1].kits, 0u);
    // With A left out, the module takes its name from B, the first definition chosen, and nothing
    // of A is in it. Within a program the Patch[*] bank comes first, as its line does.
    EXPECT_EQ(Load(text, {false, true}).module,
              "name B\nI B\n  1 Piano -/-\n  1 Piano 0/1\n  2 Bright -/-\n  2 Bright 0/1\n"
              "  3 Organ -/-\n  3 Organ 0/1\n");
}

// A list named by many Patch[] lines: each bank shares the list's names, and before the banks
// would take the module past the limit, the load stops with the list named.
TEST(Ins, ListNamedByManyBanksStopsAtTheLimit) {
    std::string text = kGm + ".Instrument Definitions\r\n[S]\r\n";
    // Covers the whole range of banks, 0 to 16383, each naming the same list of three patches.
    for (int bank = 0; bank < 16384; ++bank) text += "Patch[" + std::to_string(bank) + "]=GM\r\n";
    const auto file = CInsFile::Parse("t.ins", text, mapweld::kShiftJisCodePage);
    CModuleDef module;
    LoadBudget small(100000);
    // A load that stops at its budget returns 0; the flag and the cause in the budget tell this
    // from a definition with nothing to load. No log is passed, as the report is not looked at
    // here.
    EXPECT_EQ(LoadInsFile(*file, {true}, module, nullptr, small), 0u);
    EXPECT_TRUE(small.stopped);
    // Looks for the part that names the list, the file and the number of lines, and leaves the
    // wording around it free.
    EXPECT_NE(small.cause.find("patch list [GM] of t.ins is named by 16384 Patch[] lines"),
              std::string::npos)
        << small.cause;
    LoadBudget enough;
    // The return value counts patches: 3 programs in 16384 banks make 49152. The default budget
    // has to leave room for that many.
    EXPECT_EQ(LoadInsFile(*file, {true}, module, nullptr, enough), 3u * 16384);
    EXPECT_FALSE(enough.stopped);
    // The banks of one patch share the bytes of its name.
    const CPC& piano = module.m_instMaps.GetAt(0)->m_pc[0];
    // Compares the addresses of the characters, not the text, because separate copies of "Piano"
    // would pass a comparison of text. The first and last banks are taken, so the sharing must
    // hold over the full range.
    EXPECT_EQ(testutil::BankAt(piano, 0)->m_strName.data(),
              testutil::BankAt(piano, 16383)->m_strName.data());
}

}  // namespace
