// The fixed texts users see, in one place (UTF-8; the wizard shows them through the wide API,
// the command line in the terminal's encoding).
#pragma once

namespace msg {
constexpr const char kLoadFailed[] = "読み込みに失敗しました。";
constexpr const char kNoImdFiles[] = "imdファイルを指定してください。";
constexpr const char kEnterModuleName[] = "音源名を入力してください。";
constexpr const char kBlankModuleName[] = "音源名が空白だけです。音源名を入力してください。";
constexpr const char kTemplateUnreadable[] = "デフォルトxmlファイルの読み込みに失敗しました。";
constexpr const char kDestinationNotOpened[] = "保存先のファイルを開けませんでした。";
constexpr const char kWritten[] = "書き出しました。";
// The report of a failed write (the platform's own report on Windows names the cause).
constexpr const char kWriteFailed[] = "ファイルの書き込み中にエラーが発生しました。";
// Step 2's Next when the files hold several definitions and none of them is checked.
constexpr const char kChooseDefinitions[] = "変換する定義を 1 つ以上チェックしてください。";
// The wizard's open dialog: a selection that does not fit even its large buffer.
constexpr const char kSelectionTooLong[] =
    "選択したファイルが多すぎます。何回かに分けて追加してください。";
// The wizard's save dialog: it ended with an error (a name it could not take) instead of a file.
constexpr const char kSaveDialogFailed[] =
    "保存先のファイル名を受け付けられませんでした。ファイル名とフォルダを確かめて、もう一度書き出し"
    "てください。";
// A module that would pass the size limit (a name holding a list placeholder).
constexpr const char kTooLarge[] =
    "書き出すファイルが大きくなりすぎるため、書き出しを中止しました。";
// The wizard's last words when an exception escaped its work; it then ends with status 1. An
// internal error's own text follows on a line of its own.
constexpr const char kOutOfMemory[] =
    "メモリが足りないため、処理を続けられませんでした。プログラムを終了します。";
constexpr const char kInternalError[] = "内部エラーが発生したため、プログラムを終了します。";

// The wizard's explanations under a fixed message: what failed and why.
namespace why {
// A file of a failed load (after the path and ": ").
constexpr const char kFileMissing[] = "ファイルが見つかりません。";
constexpr const char kFileIsFolder[] = "ファイルではなくフォルダです。";
constexpr const char kFileUnreadable[] = "ファイルを読み込めません。";
constexpr const char kNoImdSection[] = "[IMD] セクションがありません。";
constexpr const char kNoModuleName[] = "音源名 ([IMD] セクションの Name) がありません。";
// A file of .ins instrument definitions or MIDNAM devices that gives nothing (after the path and
// ": "): it holds none; none of its N definitions is checked; those converted give no bank.
constexpr const char kNoDefinitions[] = "定義が一つもありません。";
constexpr const char kNoneCheckedBefore[] = "定義が ";
constexpr const char kNoneCheckedAfter[] =
    " 個ありますが、どれもチェックされていないため、何も読み込みません。";
constexpr const char kNoBankGiven[] =
    "定義からバンクが一つも得られません (音色のリストがないか、空か、番号だけです)。";
// The same of a MIDNAM file, whose definitions are devices.
constexpr const char kNoDevices[] = "機器の定義 (MasterDeviceNames) が一つもありません。";
constexpr const char kNoBankGivenMidnam[] =
    "機器からバンクが一つも得られません (音色のリストがないか、空か、名前のない音色だけです)。";
// A MIDNAM file of only an expansion's lists that no bank of the files given uses.
constexpr const char kExpansionUnused[] =
    "拡張 (ExtendingDeviceNames) のリストだけのファイルで、どのバンクにも使われていません。"
    "機器本体のファイルも一緒に追加してください。";
// A MIDNAM file whose XML cannot be read (after the path and ": "): "N 行目、M 列目"
// kXmlBrokenAt REASON kXmlBrokenAfter (the parser's reason, in English); or an encoding it cannot
// read, kXmlEncodingBefore NAME kXmlEncodingAfter; or, where the place is not known,
// kXmlUnreadable REASON kXmlBrokenAfter.
constexpr const char kXmlBrokenAt[] = "で XML として読めなくなりました (";
constexpr const char kXmlBrokenAfter[] = ")。このファイルからは何も読み込みません。";
constexpr const char kXmlEncodingBefore[] = "XML 宣言の文字コード「";
constexpr const char kXmlEncodingAfter[] =
    "」は読めません (読めるのは UTF-8、UTF-16、ISO-8859-1、US-ASCII、Shift_JIS です)。"
    "このファイルからは何も読み込みません。";
constexpr const char kXmlUnreadable[] = "XML として読めません (";
// A definition checked in step 2 that no file holds any more: kDefinitionMissingBefore NAME
// kDefinitionMissingAfter.
constexpr const char kDefinitionMissingBefore[] = "定義「";
constexpr const char kDefinitionMissingAfter[] = "」はどのファイルにもありません。";
// A file of a load that worked, in the details (after the path and ": ").
// A file of several definitions, all converted: kEveryConvertedBefore N kEveryConvertedMiddle
// 「A」、「B」 kEveryConvertedAfter.
constexpr const char kEveryConvertedBefore[] = "定義 ";
constexpr const char kEveryConvertedMiddle[] = " 個をすべて読み込みました: ";
constexpr const char kEveryConvertedAfter[] = "。変換する定義は手順 2 の一覧で選べます。";
constexpr const char kReadAsUtf8[] =
    "UTF-8 として読み込みました (バイトオーダーマークはありませんが、全体が正しい UTF-8 です)。";
// template.xml at start-up (after the path and ": ").
constexpr const char kTemplateMissing[] = "ファイルが見つかりません。";
constexpr const char kTemplateEmpty[] = "ファイルが空です。";
constexpr const char kTemplateAtStart[] =
    "このままでも進めますが、書き出しはできません。プログラムと同じフォルダに template.xml "
    "を置いてください。";
// Step 2's Next: characters Shift-JIS lacks, named after this line.
constexpr const char kNotInShiftJis[] =
    "音源名またはフォルダに、Shift-JIS で表せない文字があります:";
constexpr const char kNotInShiftJisAsk[] =
    "書き出すファイルでは、これらの文字は「?」になります。このまま進みますか?\n"
    "([いいえ] で戻って編集できます)";
// A file over the size the program reads (after the path and ": "; the limit in MB between).
constexpr const char kFileTooLargeBefore[] = "ファイルが大きすぎます (読み込めるのは ";
constexpr const char kFileTooLargeAfter[] = " MB までです)。";
// A message box lists a few lines; the count of the rest follows ("他 N 件"), and where to see
// them all.
constexpr const char kMoreBefore[] = "他 ";
constexpr const char kMoreAfter[] = " 件";
constexpr const char kAllInDetails[] = "(すべては手順 2 の [詳細] で見られます)";
constexpr const char kShowAllFailures[] = "すべてのファイルを一覧で見ますか?";
// Step 2's Next, in the details: one character Shift-JIS lacks (after 「character」 (U+XXXX)).
constexpr const char kNotInShiftJisDetail[] =
    " は Shift-JIS にないため、音源名またはフォルダでは「?」になります。";
// A line of an imd file that was converted on reading, with characters the code page lacks:
// "PATH: N 行目「LINE」: " kLostOnReadingBefore "932" kLostOnReadingMiddle CHARACTERS
// kLostOnReadingAfter.
constexpr const char kLineNumberAfter[] = " 行目";
constexpr const char kColumnAfter[] = " 列目";
constexpr const char kLostOnReadingBefore[] = "コードページ ";
constexpr const char kLostOnReadingMiddle[] = " にない文字 ";
constexpr const char kLostOnReadingAfter[] = " は「?」として読み込まれました。";
// A name with characters the template's encoding lacks: "PLACE「NAME」: " kUnconvertibleBefore
// ENCODING kUnconvertibleMiddle CHARACTERS kUnconvertibleAfter.
constexpr const char kUnconvertibleBefore[] = "書き出すファイルの文字コード (";
constexpr const char kUnconvertibleMiddle[] = ") にない文字 ";
constexpr const char kUnconvertibleAfter[] = " は「?」として書き出されます。";
// The export's question before the save dialog, around the lines above.
constexpr const char kQuestionMarksInFile[] =
    "書き出すファイルでは、次の名前の一部の文字が「?」になります:";
constexpr const char kQuestionMarksAsk[] =
    "このまま書き出しますか?\n([いいえ] で戻って、imd ファイルや音源名を直せます)";
// Where a name stands, in the order of the core's NamePlace: module name, folder, map name, bank
// name, key name.
constexpr const char* kPlaceWords[] = {"音源名", "フォルダ", "マップ名", "バンク名", "キーの名前"};
// A definition in step 2's list: "NAME" kDefinitionPatches N kDefinitionKits M kDefinitionAfter.
constexpr const char kDefinitionPatches[] = " (音色 ";
constexpr const char kDefinitionKits[] = "、ドラムセット ";
constexpr const char kDefinitionAfter[] = ")";
// An internal error that carries no text of its own (after kInternalError).
constexpr const char kUnknownException[] = "(原因のわからない例外)";
}  // namespace why

// The module as a tree (steps 2 and 3). The root: NAME kFolder FOLDER, then the counts:
// kInstruments N kMaps N kBanks kBetween kDrums N kMaps N kBanks. A map: kInstrumentMap or
// kDrumMap before its name. A program: N kAfterNumber NAME. A bank: kMsb N kBetweenMsbLsb kLsb N
// kAfterNumber NAME, kNotSent for a value not sent. A key: N (NOTE) kAfterNumber NAME.
namespace tree {
constexpr const char kFolder[] = "\u3000フォルダ: ";
constexpr const char kNone[] = "(なし)";
constexpr const char kInstruments[] = "\u3000インスト ";
constexpr const char kDrums[] = "ドラム ";
constexpr const char kMaps[] = " マップ ";
constexpr const char kBanks[] = " バンク";
constexpr const char kBetween[] = "、";
constexpr const char kInstrumentMap[] = "[インスト] ";
constexpr const char kDrumMap[] = "[ドラム] ";
constexpr const char kAfterNumber[] = ": ";
constexpr const char kMsb[] = "MSB ";
constexpr const char kBetweenMsbLsb[] = " / ";
constexpr const char kLsb[] = "LSB ";
constexpr const char kNotSent[] = "—";
}  // namespace tree
}  // namespace msg
