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
        {FindingKind::BankSelectUnsendable,
         "a bank select MIDI cannot send",
         {File("a.imd", Imd("Synth", "2=N,200,0,1,Loud\r\n"))},
         {},
         {},
         "",
         {},
         "{1}: [Tones] 2=N,200,0,1,Loud: ",
         "{1}: [Tones] 2=N,200,0,1,Loud: バンクセレクト MSB 200 は MIDI で送れません"},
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
