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
// A MIDNAM file that gives nothing: XML that cannot be read (the parser's reason, with the line
// and column, follows in parentheses), or only an expansion's lists that no bank uses.
constexpr const char kXmlUnreadable[] = "XML として読み込めません。";
constexpr const char kExpansionUnused[] =
    "拡張ボードなどの音色リスト (ExtendingDeviceNames) だけのファイルで、どのバンクにも使われて"
    "いません。本体の MIDNAM ファイルもいっしょに指定してください。";
// A file of a load that worked, in the details (after the path and ": ").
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
// An internal error that carries no text of its own (after kInternalError).
constexpr const char kUnknownException[] = "(原因のわからない例外)";
}  // namespace why
}  // namespace msg
