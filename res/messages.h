// The fixed texts users see, in one place (UTF-8; the wizard shows them through the wide API,
// the command line in the terminal's encoding).
#pragma once

namespace msg {
constexpr const char kLoadFailed[] = "読み込みに失敗しました。";
constexpr const char kNoImdFiles[] = "imdファイルを指定してください。";
constexpr const char kEnterModuleName[] = "音源名を入力してください。";
constexpr const char kTemplateUnreadable[] = "デフォルトxmlファイルの読み込みに失敗しました。";
constexpr const char kDestinationNotOpened[] = "保存先のファイルを開けませんでした。";
constexpr const char kWritten[] = "書き出しました。";
// The report of a failed write (the platform's own report on Windows names the cause).
constexpr const char kWriteFailed[] = "ファイルの書き込み中にエラーが発生しました。";
// The wizard's open dialog: a selection that does not fit even its large buffer.
constexpr const char kSelectionTooLong[] =
    "選択したファイルが多すぎます。何回かに分けて追加してください。";
// A module that would pass the size limit (a name holding a list placeholder).
constexpr const char kTooLarge[] = "書き出すファイルが大きくなりすぎるため、書き出しを中止しました。";
}  // namespace msg
