#include "app/load_notes_win.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/wide_win.h"
#include "res/messages.h"

namespace {

std::wstring W(const char* utf8) { return mapweld::Utf8ToWide(utf8); }

// Names as the user reads them: control characters written as \xNN.
std::wstring Shown(std::string_view name) {
    return mapweld::Utf8ToWide(ShownName(name, mapweld::kShiftJisCodePage));
}

// Where in a file: "N 行目、M 列目".
std::wstring Place(unsigned line, unsigned column) {
    return std::to_wstring(line) + W(msg::why::kLineNumberAfter) + L"\u3001" +
           std::to_wstring(column) + W(msg::why::kColumnAfter);
}

// A key as the user reads it. The MIDNAM reader names an entry by where it stands in its document,
// "line N, column M: Patch Name", and the place is said in Japanese.
std::wstring ShownKey(const std::string& key) {
    unsigned line = 0;
    unsigned column = 0;
    int used = 0;
    if (std::sscanf(key.c_str(), "line %u, column %u%n", &line, &column, &used) == 2 && used > 0)
        return Place(line, column) + Shown(std::string_view(key).substr(static_cast<size_t>(used)));
    return Shown(key);
}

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
        case LoadReason::BankOutOfRange:
            return W("バンク番号が * でも 0～16383 (MSB×128+LSB) の数でもありません。");
        case LoadReason::PatchNameless:
            return W(
                "音色の名前が空です (BasedOn のリストから受け継いだ音色もないため、取り除くもの"
                "もありません)。");
        case LoadReason::ListLineUnread:
            return W("「番号=名前」の行でも「BasedOn=リスト」の行でもありません。");
        case LoadReason::DefinitionLineUnread:
            return W(
                "インストゥルメント定義の行として読めません (Patch[]、Key[]、Drum[]、"
                "BankSelMethod のどれでもありません)。");
        case LoadReason::DrumFlagUnread:
            return W("Drum の値が 0 でも 1 でもありません。");
        case LoadReason::NoListForBank:
            return W(
                "このバンクの音色のリストを指定する Patch[] の行がないため、当てはめる音色"
                "がありません。");
        case LoadReason::PatchLineReplaced:
            return W("同じバンクを指定する後の Patch[] の行で置き換えられました。");
        case LoadReason::BasedOnCycle:
            return W("BasedOn をたどると ") + named + W(" に戻るため、そこで止めました。");
        case LoadReason::BankSelMethodUnknown:
            return W(
                "BankSelMethod が 0～3 のどれでもないため、0 (MSB と LSB を送る) として"
                "読みました。");
        case LoadReason::XmlMalformed:
            return W("XML として正しくないため、このファイルからは何も読み込みません。");
        case LoadReason::XmlEncodingUnknown:
            return W(msg::why::kXmlEncodingBefore) + Shown(entry.value) +
                   W(msg::why::kXmlEncodingAfter);
        case LoadReason::ControlOutOfRange:
            return W("バンクセレクトの値が 0～127 の範囲にありません。");
        case LoadReason::ListUnused:
            return W("リスト ") + named +
                   W(" はどのバンクにも使われていないため、読み込みませんでした。");
        case LoadReason::SetRepeated:
            return W("ChannelNameSet ") + named + W(" と同じ内容のため、一度だけ変換しました。");
        case LoadReason::NoteListMissing:
            return W("ノートのリスト ") + named +
                   W(" がないため、そのドラムキットはキーの名前なしで読み込みました。");
    }
    return {};
}

}  // namespace

void CLoadNotes::Take(const std::vector<std::wstring>& paths,
                      const mapweld::ConversionResult& conversion, bool bLoaded) {
    using mapweld::FindingKind;
    // Files are named as the user listed them; the conversion took them in UTF-8.
    std::map<std::string, std::wstring> listed;
    for (const std::wstring& path : paths) listed.emplace(mapweld::WideToUtf8(path), path);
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
            case FindingKind::ReadAsUtf8:
                // Worth knowing when names look wrong: the file had no mark saying it is UTF-8.
                m_fileWarnings.push_back(path + L": " + W(msg::why::kReadAsUtf8));
                break;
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
            case FindingKind::EntryPassedOver:
            case FindingKind::EntryNoted:
            case FindingKind::BankSelectUnsendable: {
                const mapweld::Reported& entry = found.entry;
                // The file is named by the path it was opened with: UTF-8 on Windows.
                m_entries.push_back(mapweld::Utf8ToWide(entry.file) + L": [" +
                                    Shown(entry.section) + L"] " + ShownKey(entry.key) + L"=" +
                                    Shown(entry.value) + L": " + Reason(entry));
                break;
            }
            case FindingKind::NoDefinitionChosen:
                why = found.count == 0
                          ? W(found.what == "MIDNAM" ? msg::why::kNoDevices
                                                     : msg::why::kNoDefinitions)
                          : W(msg::why::kNoneCheckedBefore) + std::to_wstring(found.count) +
                                W(msg::why::kNoneCheckedAfter);
                break;
            case FindingKind::NoBankGiven:
                why = W(found.what == "MIDNAM" ? msg::why::kNoBankGivenMidnam
                                               : msg::why::kNoBankGiven);
                break;
            case FindingKind::XmlUnreadable:
                why = XmlUnreadableWhy(found, conversion);
                break;
            case FindingKind::ExpansionUnused:
                why = W(msg::why::kExpansionUnused);
                break;
            case FindingKind::EveryDefinitionConverted:
                // Worth knowing only of a load that worked: step 2 then offers the choice.
                if (bLoaded)
                    m_fileWarnings.push_back(path + L": " +
                                             EveryDefinitionConverted(found, conversion));
                break;
            case FindingKind::InstrumentNotFound:
                // No file holds it: the files changed since the list of definitions was made.
                (bLoaded ? m_fileWarnings : m_failedFiles)
                    .push_back(W(msg::why::kDefinitionMissingBefore) +
                               mapweld::Utf8ToWide(EscapeControls(found.text)) +
                               W(msg::why::kDefinitionMissingAfter));
                break;
            case FindingKind::FileGivenTwice: {
                // Each listing is read and merged: the maps come as many times.
                const std::wstring times = std::to_wstring(found.count);
                m_fileWarnings.push_back(path + L": " + times +
                                         W(" 回指定されています。その項目は ") + times +
                                         W(" 回読み込まれます。"));
                break;
            }
            case FindingKind::FaultyName:
                if (bLoaded) AddNameWarnings(found);
                break;
            case FindingKind::PlaceholderInName:
                if (bLoaded) AddPlaceholderWarning(found);
                break;
            default:  // the rest is told when the module is about to be written
                break;
        }
        if (!why.empty()) (bLoaded ? m_fileWarnings : m_failedFiles).push_back(path + L": " + why);
    }
}

std::wstring CLoadNotes::XmlUnreadableWhy(const mapweld::Finding& found,
                                          const mapweld::ConversionResult& conversion) {
    // The reader's entry of the same file says where the XML broke and why, each on its own.
    for (const mapweld::Finding& other : conversion.findings) {
        const mapweld::Reported& entry = other.entry;
        if (other.kind != mapweld::FindingKind::EntryPassedOver || entry.file != found.file)
            continue;
        if (entry.reason == LoadReason::XmlEncodingUnknown)
            return W(msg::why::kXmlEncodingBefore) + Shown(entry.value) +
                   W(msg::why::kXmlEncodingAfter);
        if (entry.reason != LoadReason::XmlMalformed) continue;
        unsigned line = 0;
        unsigned column = 0;
        if (std::sscanf(entry.key.c_str(), "line %u, column %u", &line, &column) != 2) break;
        return Place(line, column) + W(msg::why::kXmlBrokenAt) + Shown(entry.value) +
               W(msg::why::kXmlBrokenAfter);
    }
    // Without the entry (a conversion that keeps none): the reason as the core gives it.
    return W(msg::why::kXmlUnreadable) + mapweld::Utf8ToWide(EscapeControls(found.reason)) +
           W(msg::why::kXmlBrokenAfter);
}

std::wstring CLoadNotes::EveryDefinitionConverted(const mapweld::Finding& found,
                                                  const mapweld::ConversionResult& conversion) {
    // A file of hundreds of definitions gets the first few named and a count, as a box does.
    constexpr size_t kNamed = 10;
    std::wstring names;
    size_t named = 0;
    for (const mapweld::DefinitionInfo& definition : conversion.definitions) {
        if (definition.file != found.file || ++named > kNamed) continue;
        if (!names.empty()) names += L"\u3001";
        names += L"\u300C" + mapweld::Utf8ToWide(EscapeControls(definition.name)) + L"\u300D";
    }
    if (named > kNamed)
        names += L"\u3001" + W(msg::why::kMoreBefore) + std::to_wstring(named - kNamed) +
                 W(msg::why::kMoreAfter);
    return W(msg::why::kEveryConvertedBefore) + std::to_wstring(found.count) +
           W(msg::why::kEveryConvertedMiddle) + names + W(msg::why::kEveryConvertedAfter);
}

std::wstring CLoadNotes::UnreadableWhy(const std::wstring& path, const std::string& reason) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return W(msg::why::kFileMissing);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return W(msg::why::kFileIsFolder);
    if (reason == mapweld::TooLargeReason(mapweld::kMaxReadBytes))
        return W(msg::why::kFileTooLargeBefore) + std::to_wstring(mapweld::kMaxReadBytes >> 20) +
               W(msg::why::kFileTooLargeAfter);
    std::wstring why = W(msg::why::kFileUnreadable);
    if (!reason.empty()) why += L" (" + mapweld::Utf8ToWide(reason) + L")";
    return why;
}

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

void CLoadNotes::AddPlaceholderWarning(const mapweld::Finding& found) {
    const char* what = msg::why::kPlaceWords[static_cast<int>(found.place)];
    const std::wstring placeholder = W(found.text.c_str());
    std::wstring warning = W(what) + L" \u300C" + Shown(found.name) + L"\u300D";
    // The folder is filled in before the lists, also inside the module name.
    warning += found.held ? W(" に ") + placeholder + W(" が入っています。")
                          : W(" は、フォルダを入れると ") + placeholder + W(" を含みます。");
    m_nameWarnings.push_back(warning + W("書き出しではそこに一覧全体が入るため、Velmar が"
                                         "音源定義ファイルを読めなくなります。"));
}

std::wstring ShownCharacters(const std::u32string& characters) {
    std::wstring shown;
    for (const char32_t c : characters) {
        wchar_t code[16];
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

std::vector<std::wstring> CLoadNotes::Details() const {
    std::vector<std::wstring> lines = m_fileWarnings;
    lines.insert(lines.end(), m_lostOnReading.begin(), m_lostOnReading.end());
    lines.insert(lines.end(), m_nameWarnings.begin(), m_nameWarnings.end());
    lines.insert(lines.end(), m_entries.begin(), m_entries.end());
    return lines;
}
