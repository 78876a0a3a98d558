// One table of findings, for both front ends: for each kind of finding a small fixture, a part of
// the line the command line gives for it, and a part of what the wizard shows for it (a message
// box, a line of step 2's 詳細 list, or the file name its save dialog proposes). findings_test
// runs the command line of the build on each row; gui_test runs mapweld-cli.exe and walks the
// real wizard through the same files.
//
// A new kind of finding gets a case in KindName (the build stops without one) and at least one
// row, both sides filled in (findings_test and gui_test fail without one).
// In the texts, {1} and {2} stand for the first and the second input's path as given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/conversion.h"

namespace findingrows {

// An input of a row, in the row's folder.
struct Input {
    enum Form { Written, Missing, Again } form;
    std::string name;
    std::string bytes;  // of a written file
};
inline Input File(std::string name, std::string bytes) {
    return {Input::Written, std::move(name), std::move(bytes)};
}
inline Input MissingFile(std::string name) { return {Input::Missing, std::move(name), {}}; }
// The file of that name again, spelled with "." as a folder between: the same file to the system.
inline Input SameFileAgain(std::string name) { return {Input::Again, std::move(name), {}}; }

struct Row {
    mapweld::FindingKind kind;
    const char* what;
    std::vector<Input> inputs;
    // The command line's --name and --folder; typed into step 2 (UTF-8). None: the loaded ones.
    std::optional<std::string> name;
    std::optional<std::string> folder;
    // The template: the shipped one, or the shipped one declaring this encoding instead (the
    // command line's --template; the wizard runs beside it).
    std::string templateEncoding;
    std::vector<std::string> cliOptions;  // more of the command line's arguments
    std::string cli;                      // part of a line of its standard error or output
    std::string wizard;                   // part of a box, a 詳細 line or the proposed file name
    // The definitions converted (--instrument; checked in step 2, the others unchecked). None:
    // every one.
    std::vector<std::string> instruments = {};
    // The files as the wizard loads them first, when they change while it is on step 2: `inputs`
    // are written before its Next (and are what the command line reads).
    std::vector<Input> firstLoaded = {};
};

// The name of each kind, for the test's messages; null for a value that is no kind. A kind
// without a case here stops the tests' build, so that no kind goes without a row.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
inline const char* KindName(mapweld::FindingKind kind) {
    using mapweld::FindingKind;
    switch (kind) {
        case FindingKind::NameNotHeld:
            return "NameNotHeld";
        case FindingKind::FileGivenTwice:
            return "FileGivenTwice";
        case FindingKind::FileUnreadable:
            return "FileUnreadable";
        case FindingKind::NoImdSection:
            return "NoImdSection";
        case FindingKind::FileUnnamed:
            return "FileUnnamed";
        case FindingKind::ReadAsUtf8:
            return "ReadAsUtf8";
        case FindingKind::LostOnReading:
            return "LostOnReading";
        case FindingKind::MoreLostOnReading:
            return "MoreLostOnReading";
        case FindingKind::EntryPassedOver:
            return "EntryPassedOver";
        case FindingKind::EntryNoted:
            return "EntryNoted";
        case FindingKind::BankSelectUnsendable:
            return "BankSelectUnsendable";
        case FindingKind::LoadedNameBlank:
            return "LoadedNameBlank";
        case FindingKind::FaultyName:
            return "FaultyName";
        case FindingKind::PlaceholderInName:
            return "PlaceholderInName";
        case FindingKind::NameNotWritable:
            return "NameNotWritable";
        case FindingKind::ProposedOutputName:
            return "ProposedOutputName";
        case FindingKind::NoDefinitionChosen:
            return "NoDefinitionChosen";
        case FindingKind::NoBankGiven:
            return "NoBankGiven";
        case FindingKind::EveryDefinitionConverted:
            return "EveryDefinitionConverted";
        case FindingKind::InstrumentNotFound:
            return "InstrumentNotFound";
        case FindingKind::XmlUnreadable:
            return "XmlUnreadable";
        case FindingKind::ExpansionUnused:
            return "ExpansionUnused";
    }
    return nullptr;
}
#pragma GCC diagnostic pop

// Every kind, in the order of the enumeration (its values count up from 0).
inline std::vector<mapweld::FindingKind> AllKinds() {
    std::vector<mapweld::FindingKind> kinds;
    for (int value = 0; KindName(static_cast<mapweld::FindingKind>(value)) != nullptr; ++value)
        kinds.push_back(static_cast<mapweld::FindingKind>(value));
    return kinds;
}

// An imd file of one instrument map, with `name` as its module name and `lines` added to the
// map's section.
inline std::string Imd(const std::string& name, const std::string& lines = "") {
    return "[IMD]\r\nName=" + name + "\r\n1=Tones\r\n[Tones]\r\nName=Tones\r\n1=N,0,0,0,Piano\r\n" +
           lines;
}

// UTF-8 without a byte-order mark, with a line of é (which Shift-JIS lacks) per `lost`.
inline std::string Utf8Imd(int lost) {
    std::string text =
        "[IMD]\r\nName=\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\r\n1=Tones\r\n[Tones]\r\n"
        "Name=Tones\r\n";
    for (int i = 1; i <= lost; ++i)
        text += std::to_string(i) + "=N,0,0," + std::to_string(i) + ",Caf\xC3\xA9\r\n";
    return text;
}

// An .ins file of one instrument definition, [Synth], whose bank 0 takes the patch list [Tones]:
// `lines` are added to the definition, `patches` to [Tones] and `keys` to a note list [Keys].
inline std::string Ins(const std::string& lines, const std::string& patches = "",
                       const std::string& keys = "") {
    return ".Patch Names\r\n[Tones]\r\n0=Piano\r\n" + patches + ".Note Names\r\n[Keys]\r\n" + keys +
           ".Instrument Definitions\r\n[Synth]\r\nPatch[0]=Tones\r\n" + lines;
}

// An .ins file of the definitions named, each of its own one patch.
inline std::string InsOf(const std::vector<std::string>& names) {
    std::string text = ".Patch Names\r\n";
    for (const std::string& name : names) text += "[" + name + " tones]\r\n0=" + name + "\r\n";
    text += ".Instrument Definitions\r\n";
    for (const std::string& name : names)
        text += "[" + name + "]\r\nPatch[0]=" + name + " tones\r\n";
    return text;
}

// A MIDNAM document of one device, Acme M1, whose one channel name set has one bank (sending
// `bankSelect`) of the patch list "GM": `lists` are added to the device.
inline std::string Midnam(const std::string& lists = "",
                          const std::string& bankSelect =
                              "<ControlChange Control=\"0\" Value=\"0\"/>"
                              "<ControlChange Control=\"32\" Value=\"0\"/>",
                          const std::string& patch = "Piano") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n<Author>t</Author>\n"
           "<MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>M1</Model>\n"
           "<ChannelNameSet Name=\"S\"><PatchBank Name=\"B\"><MIDICommands>" +
           bankSelect +
           "</MIDICommands><UsesPatchNameList Name=\"GM\"/></PatchBank></ChannelNameSet>\n"
           "<PatchNameList Name=\"GM\"><Patch Number=\"0\" Name=\"" +
           patch + "\" ProgramChange=\"0\"/></PatchNameList>\n" + lists +
           "</MasterDeviceNames>\n</MIDINameDocument>\n";
}

inline const std::vector<Row>& Rows() {
    using mapweld::FindingKind;
    // Each row: kind, what, inputs, name, folder, template encoding, more arguments of the
    // command line, then the command line's text and the wizard's.
    static const std::vector<Row> rows = {
        // ---- the names given ----
        {FindingKind::NameNotHeld,
         "a name given that Shift-JIS cannot hold",
         {File("a.imd", Imd("Synth"))},
         "Café",
         {},
         "",
         {},
         "--name \"Café\": code page 932 cannot hold every character; written as \"Caf?\"",
         "「é」 (U+00E9)"},
        // ---- the files ----
        {FindingKind::FileGivenTwice,
         "one file given twice, spelled two ways",
         {File("a.imd", Imd("Synth")), SameFileAgain("a.imd")},
         {},
         {},
         "",
         {},
         "{1}: given 2 times, so its entries are read and merged 2 times",
         "{1}: 2 回指定されています。その項目は 2 回読み込まれます。"},
        {FindingKind::FileUnreadable,
         "a missing file beside one that loads",
         {File("a.imd", Imd("Synth")), MissingFile("missing.imd")},
         {},
         {},
         "",
         {},
         "mapweld: {2}: ",
         "{2}: ファイルが見つかりません。"},
        {FindingKind::FileUnreadable,
         "a missing file alone: the load fails",
         {MissingFile("missing.imd")},
         {},
         {},
         "",
         {},
         "mapweld: {1}: ",
         "読み込みに失敗しました。\n\n{1}: ファイルが見つかりません。"},
        {FindingKind::NoImdSection,
         "a file without [IMD]",
         {File("a.imd", Imd("Synth")), File("plain.imd", "[Other]\r\nName=x\r\n")},
         {},
         {},
         "",
         {},
         "{2}: no [IMD] section, so nothing is read from this file",
         "{2}: [IMD] セクションがありません。"},
        {FindingKind::FileUnnamed,
         "a file whose [IMD] names no module",
         {File("a.imd", Imd("Synth")),
          File("drums.imd", "[IMD]\r\n1=Tones\r\n[Tones]\r\nName=T\r\n")},
         {},
         {},
         "",
         {},
         "{2}: no module name (Name in the [IMD] section)",
         "{2}: 音源名 ([IMD] セクションの Name) がありません。"},
        {FindingKind::ReadAsUtf8,
         "UTF-8 without a byte-order mark",
         {File("utf8.imd", Utf8Imd(0))},
         {},
         {},
         "",
         {},
         "{1}: read as UTF-8 (no byte-order mark, but valid UTF-8 throughout)",
         "{1}: UTF-8 として読み込みました"},
        {FindingKind::LostOnReading,
         "a line of UTF-8 with a character Shift-JIS lacks",
         {File("utf8.imd", Utf8Imd(1))},
         {},
         {},
         "",
         {},
         "{1}:6: \"1=N,0,0,1,Café\": code page 932 has no U+00E9 é, read as '?'",
         "{1}: 6 行目「1=N,0,0,1,Café」: コードページ 932 にない文字 「é」 (U+00E9) "
         "は「?」として読み込まれました。"},
        {FindingKind::MoreLostOnReading,
         "more such lines than are named",
         {File("utf8.imd", Utf8Imd(21))},
         {},
         {},
         "",
         {},
         "{1}: 1 more lines hold characters code page 932 has not, read as '?'",
         "{1}: 他 1 件"},
        // ---- the entries ----
        {FindingKind::EntryPassedOver,
         "an entry of too few fields",
         {File("a.imd", Imd("Synth", "2=N,0,0\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Tones] 2=N,0,0: ",
         "{1}: [Tones] 2=N,0,0: カンマで区切られた値が 5 つに足りません。"},
        {FindingKind::EntryNoted,
         "a map section named twice",
         {File("a.imd",
               "[IMD]\r\nName=Synth\r\n1=Tones\r\n2=Tones\r\n[Tones]\r\nName=Tones\r\n"
               "1=N,0,0,0,Piano\r\n")},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [IMD] 2=Tones: ",
         "{1}: [IMD] 2=Tones: マップのセクション [Tones] がもう一度指定されています。"},
        // entries of .ins files
        {FindingKind::EntryPassedOver,
         "an .ins list that does not exist",
         {File("a.ins", Ins("Patch[1]=Nowhere\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Synth] Patch[1]=Nowhere: list [Nowhere] is missing",
         "{1}: [Synth] Patch[1]=Nowhere: リスト [Nowhere] がありません。"},
        {FindingKind::EntryPassedOver,
         "an .ins program out of range",
         {File("a.ins", Ins("", "128=Too high\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Tones] 128=Too high: ",
         "{1}: [Tones] 128=Too high: プログラム番号が 0～127 の範囲にありません。"},
        {FindingKind::EntryPassedOver,
         "an .ins key out of range",
         {File("a.ins", Ins("Key[0,0]=Keys\r\n", "", "36=Kick\r\n200=Far\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Keys] 200=Far: ",
         "{1}: [Keys] 200=Far: ドラムのキーが 0～127 のノート番号ではありません。"},
        {FindingKind::EntryPassedOver,
         "an .ins patch with no name",
         {File("a.ins", Ins("", "5=\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Tones] 5=: patch with no name",
         "{1}: [Tones] 5=: 音色の名前が空です"},
        {FindingKind::EntryPassedOver,
         "an .ins bank number over 16383",
         {File("a.ins", Ins("Patch[16384]=Tones\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Synth] Patch[16384]=Tones: bank neither * nor a number 0 to 16383",
         "{1}: [Synth] Patch[16384]=Tones: バンク番号が * でも 0～16383 (MSB×128+LSB) の数でもあり"
         "ません。"},
        {FindingKind::EntryPassedOver,
         "an .ins Drum flag on a bank with no list",
         {File("a.ins", Ins("Drum[9,0]=1\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Synth] Drum[9,0]=1: no Patch[] line gives this bank a list",
         "{1}: [Synth] Drum[9,0]=1: このバンクの音色のリストを指定する Patch[] の行がない"},
        {FindingKind::EntryNoted,
         "an .ins BankSelMethod of no method",
         {File("a.ins", Ins("BankSelMethod=7\r\n"))},
         {},
         {},
         "",
         {"--explain"},
         "{1}: [Synth] BankSelMethod=7: ",
         "{1}: [Synth] BankSelMethod=7: BankSelMethod が 0～3 のどれでもないため"},
        {FindingKind::BankSelectUnsendable,
         "a bank select MIDI cannot send",
         {File("a.imd", Imd("Synth", "2=N,200,0,1,Loud\r\n"))},
         {},
         {},
         "",
         {},
         "{1}: [Tones] 2=N,200,0,1,Loud: ",
         "{1}: [Tones] 2=N,200,0,1,Loud: バンクセレクト MSB 200 は MIDI で送れません"},
        // ---- files of definitions ----
        {FindingKind::NoDefinitionChosen,
         "an .ins file of no definition beside an imd file",
         {File("a.imd", Imd("Synth")), File("none.ins", ".Instrument Definitions\r\n")},
         {},
         {},
         "",
         {},
         "{2}: holds no instrument definition",
         "{2}: 定義が一つもありません。"},
        {FindingKind::NoBankGiven,
         "an .ins definition of bare numbers beside an imd file",
         {File("a.imd", Imd("Synth")),
          File("bare.ins", ".Instrument Definitions\r\n[Numbers]\r\nPatch[0]=0..127\r\n")},
         {},
         {},
         "",
         {},
         "{2}: its instrument definitions give no bank",
         "{2}: 定義からバンクが一つも得られません"},
        {FindingKind::NoBankGiven,
         "an .ins definition of bare numbers alone: the load fails",
         {File("bare.ins", ".Instrument Definitions\r\n[Numbers]\r\nPatch[0]=0..127\r\n")},
         {},
         {},
         "",
         {},
         "{1}: its instrument definitions give no bank",
         "読み込みに失敗しました。\n\n{1}: 定義からバンクが一つも得られません"},
        {FindingKind::EveryDefinitionConverted,
         "an .ins file of two definitions, none chosen",
         {File("two.ins", InsOf({"One", "Two"}))},
         {},
         {},
         "",
         {},
         "{1}: converted all 2 instrument definitions it holds: \"One\", \"Two\"",
         "{1}: 定義 2 個をすべて読み込みました: 「One」、「Two」。変換する定義は手順 2 の一覧で"
         "選べます。"},
        {FindingKind::NoDefinitionChosen,
         "the definitions chosen are none of the file's (the wizard's: its file changed)",
         {File("a.imd", Imd("Synth")), File("two.ins", InsOf({"One", "Two"}))},
         {},
         {},
         "",
         {},
         "{2}: --instrument names none of the 2 instrument definitions it holds",
         "{2}: 定義が 2 個ありますが、どれもチェックされていないため、何も読み込みません。",
         {"Three"},
         {File("a.imd", Imd("Synth")), File("two.ins", InsOf({"One", "Three"}))}},
        {FindingKind::InstrumentNotFound,
         "a definition chosen that no file holds (the wizard's: its file changed)",
         {File("two.ins", InsOf({"One", "Two"}))},
         {},
         {},
         "",
         {},
         "--instrument \"Three\": no file holds an instrument definition",
         "読み込みに失敗しました。\n\n{1}: 定義が 2 個ありますが、どれもチェックされていないため、"
         "何も読み込みません。\n定義「Three」はどのファイルにもありません。",
         {"Three"},
         {File("two.ins", InsOf({"One", "Three"}))}},
        // MIDNAM files
        {FindingKind::XmlUnreadable,
         "a MIDNAM document of a mismatched tag",
         {File("a.midnam", "<MIDINameDocument>\n<Author>t</Wrong>\n")},
         {},
         {},
         "",
         {},
         "{1}: mismatched tag at line 2, column ",
         "読み込みに失敗しました。\n\n{1}: 2 行目、"},
        {FindingKind::XmlUnreadable,
         "a MIDNAM document of an encoding that cannot be read, beside an imd file",
         {File("a.imd", Imd("Synth")),
          File("b.midnam", "<?xml version='1.0' encoding='EUC-JP'?><MIDINameDocument/>")},
         {},
         {},
         "",
         {},
         "{2}: the encoding \"EUC-JP\" that the XML declaration names cannot be read",
         "{2}: XML 宣言の文字コード「EUC-JP」は読めません"},
        {FindingKind::ExpansionUnused,
         "a MIDNAM file of an expansion's lists only, beside an imd file",
         {File("a.imd", Imd("Synth")),
          File("card.midnam",
               "<MIDINameDocument><Author>t</Author><ExtendingDeviceNames>"
               "<Manufacturer>Acme</Manufacturer><Model>M1</Model><PatchNameList Name=\"Card\">"
               "<Patch Number=\"0\" Name=\"Extra\" ProgramChange=\"0\"/></PatchNameList>"
               "</ExtendingDeviceNames></MIDINameDocument>\n")},
         {},
         {},
         "",
         {},
         "{2}: holds only an expansion's lists (ExtendingDeviceNames), and no bank uses them",
         "{2}: 拡張 (ExtendingDeviceNames) のリストだけのファイルで、どのバンクにも使われていま"
         "せん。機器本体のファイルも一緒に追加してください。"},
        {FindingKind::NoDefinitionChosen,
         "a MIDNAM file of no device, beside an imd file",
         {File("a.imd", Imd("Synth")),
          File("none.midnam", "<MIDINameDocument><Author>t</Author></MIDINameDocument>\n")},
         {},
         {},
         "",
         {},
         "{2}: holds no device",
         "{2}: 機器の定義 (MasterDeviceNames) が一つもありません。"},
        {FindingKind::NoBankGiven,
         "a MIDNAM device of only unnamed patches, beside an imd file",
         {File("a.imd", Imd("Synth")), File("b.midnam", Midnam("", "", ""))},
         {},
         {},
         "",
         {},
         "{2}: its devices give no bank",
         "{2}: 機器からバンクが一つも得られません"},
        {FindingKind::EntryPassedOver,
         "a MIDNAM list that no bank uses",
         {File("a.midnam", Midnam("<PatchNameList Name=\"Spare\"><Patch Number=\"0\" "
                                  "Name=\"X\" ProgramChange=\"0\"/></PatchNameList>\n"))},
         {},
         {},
         "",
         {"--explain"},
         "no bank uses [Spare]",
         "列目: PatchNameList Name=Spare: リスト [Spare] はどのバンクにも使われていないため、"
         "読み込みませんでした。"},
        {FindingKind::EntryPassedOver,
         "a MIDNAM bank select out of range, beside an imd file (the device then gives no bank)",
         {File("a.imd", Imd("Synth")),
          File("b.midnam", Midnam("", "<ControlChange Control=\"0\" Value=\"200\"/>"))},
         {},
         {},
         "",
         {"--explain"},
         "bank select value outside 0 to 127",
         "バンクセレクトの値が 0～127 の範囲にありません。"},
        // ---- the names of the module ----
        {FindingKind::LoadedNameBlank,
         "a loaded module name of only an ideographic space",
         {File("a.imd", Imd("\x81\x40"))},
         {},
         {},
         "",
         {},
         "{1}: the module name (Name in the [IMD] section) holds only blanks",
         "音源名が空白だけです。音源名を入力してください。"},
        {FindingKind::FaultyName,
         "a map name with a control character",
         {File("a.imd",
               "[IMD]\r\nName=Synth\r\n1=Tones\r\n[Tones]\r\nName=To\x01nes\r\n"
               "1=N,0,0,0,Piano\r\n")},
         {},
         {},
         "",
         {},
         "map name \"To\\x01nes\" holds a control character",
         "マップ名 「To\\x01nes」 に制御文字が入っています。"},
        {FindingKind::PlaceholderInName,
         "a module name with a list placeholder",
         {File("a.imd", Imd("A%DRUMSETLIST%"))},
         {},
         {},
         "",
         {},
         "module name \"A%DRUMSETLIST%\" holds %DRUMSETLIST%, which the export fills with the "
         "whole list",
         "音源名 「A%DRUMSETLIST%」 に %DRUMSETLIST% が入っています。書き出しではそこに一覧全体が"
         "入るため"},
        // ---- the module file ----
        {FindingKind::NameNotWritable,
         "a Japanese module name and a windows-1252 template",
         {File("a.imd", Imd("\x89\xB9\x8C\xB9"))},
         {},
         {},
         "windows-1252",
         {},
         "module name \"音源\": windows-1252 (the module's encoding) has no "
         "U+97F3 音, U+6E90 源, written as '?'",
         "音源名「音源」: 書き出すファイルの文字コード (windows-1252) "
         "にない文字 "
         "「音」 (U+97F3)、「源」 (U+6E90) は「?」として書き出されます。"},
        {FindingKind::ProposedOutputName,
         "a module name no file name may hold",
         {File("a.imd", Imd("A:B"))},
         {},
         {},
         "",
         {},
         "A_B.xml: module \"A:B\"",
         "A_B.xml"},
    };
    return rows;
}

// `text` with {1}, {2} replaced by the inputs' paths as given.
inline std::string WithPaths(std::string text, const std::vector<std::string>& paths) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string mark = "{" + std::to_string(i + 1) + "}";
        for (size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + paths[i].size()))
            text.replace(at, mark.size(), paths[i]);
    }
    return text;
}

}  // namespace findingrows
