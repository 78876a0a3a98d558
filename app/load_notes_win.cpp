/*
 * Turns what a conversion found into the Japanese lines the wizard shows. Take walks the findings
 * in order and files each line under one of five lists: failed files, file warnings, losses on
 * reading, names and entries. Reason and UnreadableWhy supply the wording, and Details later joins
 * every list but the failed files. Take appends without clearing, so each load needs a fresh
 * CLoadNotes.
 */
#include "app/load_notes_win.h"

#include <windows.h>

#include <cwchar>
#include <map>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/wide_win.h"
#include "res/messages.h"

namespace {

// Utf8ToWide reads its argument as UTF-8, so the narrow Japanese literals below must be compiled
// with UTF-8 as the execution character set.
std::wstring W(const char* utf8) { return mapweld::Utf8ToWide(utf8); }

// Names as the user reads them: control characters written as \xNN.
std::wstring Shown(std::string_view name) {
    // The code page is fixed to Shift-JIS, the one the wizard asks for in kWizardText. Text held
    // in UTF-8 must not come through here; the LostOnReading case calls ShownName itself for that
    // reason.
    return mapweld::Utf8ToWide(ShownName(name, mapweld::kShiftJisCodePage));
}

// Words the part after the last colon of an entry line. `named` is the section or list the entry
// points at, in brackets, and only some of the reasons use it.
std::wstring Reason(const mapweld::Reported& entry) {
    const std::wstring named = L"[" + Shown(entry.named) + L"]";
    switch (entry.reason) {
        case LoadReason::ImdValueEmpty:
            return W("値が空で、どのマップのセクションも指していません。");
        case LoadReason::MapSectionMissing:
            return W("マップのセクション ") + named + W(" がありません。");
        case LoadReason::MapSectionNameless:
            return W("マップのセクション ") + named +
                   W(" に Name がないため、その項目は一つも読み込まれません。");
        case LoadReason::TooFewFields:
            return W("カンマで区切られた値が 5 つに足りません。");
        case LoadReason::TypeUnknown:
            return W("種類が N でも D でもありません。");
        case LoadReason::ProgramOutOfRange:
            return W("プログラム番号が 0～127 の範囲にありません。");
        case LoadReason::ToneEmpty:
            return W("ドラムのキーの値が空です。");
        case LoadReason::NoteOutOfRange:
            return W("ドラムのキーが 0～127 のノート番号ではありません。");
        case LoadReason::MapSectionRepeated:
            return W("マップのセクション ") + named +
                   W(" がもう一度指定されています。その項目は二度読み込まれます。");
        case LoadReason::DrumKeysMissing:
            return W("ドラムのキーのセクション ") + named +
                   W(" がありません。ドラムセットは名前もキーの名前もないまま読み込まれます。");
        // Names only the halves at fault: MSB 200 with LSB 5 gives "MSB 200", while MSB 128 with
        // LSB 130 gives both, joined by 、. A value of 255 is passed over like those below 128.
        case LoadReason::BankSelectUnsendable: {
            std::wstring values;
            for (const auto& [name, value] :
                 {std::pair{L"MSB", entry.msb}, std::pair{L"LSB", entry.lsb}}) {
                if (value < 128 || value == 255) continue;
                if (!values.empty()) values += W("、");
                values += std::wstring(name) + L" " + std::to_wstring(value);
            }
            return W("バンクセレクト ") + values +
                   W(" は MIDI で送れません (0～127、指定しないときは -)。");
        }
        case LoadReason::ListMissing:
            return W("リスト ") + named + W(" がありません。");
        // The upper limit is both halves at their highest, 127×128+127 = 16383; MSB 1 with LSB 2
        // is bank 130.
        case LoadReason::BankOutOfRange:
            return W("バンクが * でも 0～16383 (MSB×128+LSB) の数でもありません。");
        case LoadReason::PatchNameless:
            return W("音色に名前がありません。");
        case LoadReason::ListLineUnread:
            return W("「番号=名前」でも BasedOn でもありません。");
        case LoadReason::DefinitionLineUnread:
            return W("音源定義の行として読めません。");
        case LoadReason::DrumFlagUnread:
            return W("Drum の値が 0 でも 1 でもありません。");
        case LoadReason::NoListForBank:
            return W("このバンクのリストを指定する Patch[] の行がありません。");
        case LoadReason::PatchLineReplaced:
            return W("同じバンクの後の Patch[] の行に置き換えられました。");
        case LoadReason::BasedOnCycle:
            return W("BasedOn が ") + named + W(" に戻ります。そこで止めました。");
        case LoadReason::BankSelMethodUnknown:
            return W("BankSelMethod が 0～3 ではありません。0 (MSB と LSB) として読みました。");
        case LoadReason::XmlMalformed:
            return W("XML として正しくありません。このファイルからは何も読み込みません。");
        case LoadReason::XmlEncodingUnknown:
            return W(
                "読めない文字コードです (UTF-8、UTF-16、ISO-8859-1、US-ASCII、Shift_JIS "
                "が読めます)。このファイルからは何も読み込みません。");
        case LoadReason::ControlOutOfRange:
            return W("バンクセレクトの値が 0～127 の範囲にありません。");
        case LoadReason::ListUnused:
            return W("リスト ") + named + W(" はどのバンクにも使われていません。");
        case LoadReason::SetRepeated:
            return named + W(" と同じ内容です。一度だけ変換しました。");
        case LoadReason::NoteListMissing:
            return W("ノートのリスト ") + named +
                   W(" がありません。そのドラムキットにはキーの名前がありません。");
    }
    // Reached only by a reason without a case above. The entry is still listed, with nothing after
    // its colon.
    return {};
}

}  // namespace

// `bLoaded` decides where the reason a file was not used goes: to the details after a load that
// worked, under the failure message otherwise.
void CLoadNotes::Take(const std::vector<std::wstring>& paths,
                      const mapweld::ConversionResult& conversion, bool bLoaded) {
    using mapweld::FindingKind;
    // Files are named as the user listed them; the conversion took them in UTF-8.
    std::map<std::string, std::wstring> listed;
    for (const std::wstring& path : paths) listed.emplace(mapweld::WideToUtf8(path), path);
    // A file that is not among the listed paths is still named, by its UTF-8 name converted back.
    const auto pathOf = [&listed](const std::string& file) {
        const auto at = listed.find(file);
        return at != listed.end() ? at->second : mapweld::Utf8ToWide(file);
    };
    const int codePage = conversion.namesCodePage;
    for (const mapweld::Finding& found : conversion.findings) {
        const std::wstring path = pathOf(found.file);
        std::wstring why;
        switch (found.kind) {
            case FindingKind::FileUnreadable:
                why = UnreadableWhy(path, found.reason);
                break;
            case FindingKind::NoImdSection:
                why = W(msg::why::kNoImdSection);
                break;
            case FindingKind::FileUnnamed:
                why = W(msg::why::kNoModuleName);
                break;
            case FindingKind::XmlUnreadable:
                why =
                    W(msg::why::kXmlUnreadable) + L" (" + mapweld::Utf8ToWide(found.reason) + L")";
                break;
            case FindingKind::ExpansionUnused:
                why = W(msg::why::kExpansionUnused);
                break;
            // A warning whether or not the load worked, since it is no cause of failure. `why`
            // stays empty, so the push after the switch adds no second line.
            case FindingKind::ReadAsUtf8:
                // Worth knowing when names look wrong: the file had no mark saying it is UTF-8.
                m_fileWarnings.push_back(path + L": " + W(msg::why::kReadAsUtf8));
                break;
            // `count` is a line number here, but in MoreLostOnReading it is how many more there
            // are. The quoted text is shown as UTF-8, not in the code page of the load, which
            // lacks the very characters being reported.
            case FindingKind::LostOnReading:
                m_lostOnReading.push_back(
                    path + L": " + std::to_wstring(found.count) + W(msg::why::kLineNumberAfter) +
                    L"\u300C" + mapweld::Utf8ToWide(ShownName(found.text, mapweld::kUtf8CodePage)) +
                    L"\u300D: " + W(msg::why::kLostOnReadingBefore) + std::to_wstring(codePage) +
                    W(msg::why::kLostOnReadingMiddle) + ShownCharacters(found.characters) +
                    W(msg::why::kLostOnReadingAfter));
                break;
            case FindingKind::MoreLostOnReading:
                m_lostOnReading.push_back(path + L": " + W(msg::why::kMoreBefore) +
                                          std::to_wstring(found.count) + W(msg::why::kMoreAfter));
                break;
            // The three kinds share one form, "file: [section] key=value: reason"; what sets them
            // apart is entry.reason.
            case FindingKind::EntryPassedOver:
            case FindingKind::EntryNoted:
            case FindingKind::BankSelectUnsendable: {
                const mapweld::Reported& entry = found.entry;
                // The file is named by the path it was opened with: UTF-8 on Windows.
                m_entries.push_back(mapweld::Utf8ToWide(entry.file) + L": [" +
                                    Shown(entry.section) + L"] " + Shown(entry.key) + L"=" +
                                    Shown(entry.value) + L": " + Reason(entry));
                break;
            }
            // After a failed load there is no module whose names could cause trouble, so these
            // findings are dropped.
            case FindingKind::FaultyName:
                if (bLoaded) AddNameWarnings(found);
                break;
            default:  // the rest is told when the module is about to be written
                break;
        }
        // Only the cases about a whole file set `why`; the others have already added their own
        // line or have nothing to tell.
        if (!why.empty()) (bLoaded ? m_fileWarnings : m_failedFiles).push_back(path + L": " + why);
    }
}

// Asks the system about the file now, after the load: one deleted in the meantime is reported as
// missing, whatever `reason` says.
std::wstring CLoadNotes::UnreadableWhy(const std::wstring& path, const std::string& reason) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Must come before the folder test: INVALID_FILE_ATTRIBUTES has every bit set, so it would
    // pass for a folder.
    if (attributes == INVALID_FILE_ATTRIBUTES) return W(msg::why::kFileMissing);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return W(msg::why::kFileIsFolder);
    // The size limit is recognised by its exact text, so the reader must word it through
    // TooLargeReason with the same limit. The shift by 20 turns bytes into whole mebibytes:
    // 67108864 would show as 64.
    if (reason == mapweld::TooLargeReason(mapweld::kMaxReadBytes))
        return W(msg::why::kFileTooLargeBefore) + std::to_wstring(mapweld::kMaxReadBytes >> 20) +
               W(msg::why::kFileTooLargeAfter);
    std::wstring why = W(msg::why::kFileUnreadable);
    if (!reason.empty()) why += L" (" + mapweld::Utf8ToWide(reason) + L")";
    return why;
}

// `place` indexes kPlaceWords directly, so the table must keep the order of the enumeration. The
// two flags are tested independently: one name can give two lines.
void CLoadNotes::AddNameWarnings(const mapweld::Finding& faulty) {
    const char* what = msg::why::kPlaceWords[static_cast<int>(faulty.place)];
    const std::wstring shown = W(what) + L" \u300C" + Shown(faulty.name) + L"\u300D";
    if (faulty.controlCharacter)
        m_nameWarnings.push_back(
            shown + W(" に制御文字が入っています。Velmar の XML には入れられません。"));
    if (faulty.halfCharacter)
        m_nameWarnings.push_back(
            shown + W(" の最後が 2 バイト文字の半分です。後ろの引用符を巻き込むため、Velmar が"
                      "音源定義ファイルを読めなくなります。"));
}

std::wstring ShownCharacters(const std::u32string& characters) {
    std::wstring shown;
    for (const char32_t c : characters) {
        wchar_t code[16];
        // At least four digits, more when needed: U+00E9, but U+1F600. The longest result, "U+"
        // with eight digits and the terminator, takes 11 of the 16 places.
        swprintf(code, 16, L"U+%04X", static_cast<unsigned>(c));
        if (!shown.empty()) shown += L"\u3001";
        // A control character only by its number.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            shown += code;
        else
            shown += L"\u300C" + mapweld::Utf8ToWide(mapweld::CharacterToUtf8(c)) + L"\u300D (" +
                     code + L")";
    }
    return shown;
}

// Returns a copy, to which the dialog's GetLoadDetails appends the lines of the last check. The
// failed files are left out, as FailedFiles hands them over separately.
std::vector<std::wstring> CLoadNotes::Details() const {
    std::vector<std::wstring> lines = m_fileWarnings;
    lines.insert(lines.end(), m_lostOnReading.begin(), m_lostOnReading.end());
    lines.insert(lines.end(), m_nameWarnings.begin(), m_nameWarnings.end());
    lines.insert(lines.end(), m_entries.begin(), m_entries.end());
    return lines;
}
