#include "app/load_notes_win.h"

#include <windows.h>

#include <cwchar>

#include "imd/ini_file.h"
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

std::wstring Reason(const LoadEntry& entry) {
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
    }
    return {};
}

}  // namespace

void CLoadNotes::Add(const LoadEntry& entry) {
    if (!m_seen.FirstTime(entry)) return;
    // The file is named by the path it was opened with: UTF-8 on Windows.
    m_entries.push_back(mapweld::Utf8ToWide(entry.file) + L": [" + Shown(entry.section) + L"] " +
                        Shown(entry.key) + L"=" + Shown(entry.value) + L": " + Reason(entry));
}

void CLoadNotes::OnSkipped(const LoadEntry& entry) { Add(entry); }

void CLoadNotes::OnNote(const LoadEntry& entry) { Add(entry); }

void CLoadNotes::CheckFiles(const std::vector<std::wstring>& paths,
                            const std::vector<const CIniFile*>& files, bool bLoaded) {
    for (size_t i = 0; i < paths.size() && i < files.size(); ++i) {
        const CIniFile& file = *files[i];
        std::wstring why;
        if (!file.Readable()) {
            const DWORD attributes = ::GetFileAttributesW(paths[i].c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                why = W(msg::why::kFileMissing);
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                why = W(msg::why::kFileIsFolder);
            } else if (file.ReadError() == mapweld::TooLargeReason(mapweld::kMaxReadBytes)) {
                why = W(msg::why::kFileTooLargeBefore) +
                      std::to_wstring(mapweld::kMaxReadBytes >> 20) +
                      W(msg::why::kFileTooLargeAfter);
            } else {
                why = W(msg::why::kFileUnreadable);
                if (!file.ReadError().empty())
                    why += L" (" + mapweld::Utf8ToWide(file.ReadError()) + L")";
            }
        } else if (!file.HasSection("IMD")) {
            why = W(msg::why::kNoImdSection);
        } else if (file.GetString("IMD", "Name", "").empty()) {
            why = W(msg::why::kNoModuleName);
        }
        if (!why.empty())
            (bLoaded ? m_fileWarnings : m_failedFiles).push_back(paths[i] + L": " + why);
        // Worth knowing when names look wrong: the file had no mark saying it is UTF-8.
        if (file.Readable() && file.Form() == mapweld::TextForm::UnmarkedUtf8)
            m_fileWarnings.push_back(paths[i] + L": " + W(msg::why::kReadAsUtf8));
        if (file.Readable() && file.Form() != mapweld::TextForm::CodePage)
            CheckLostOnReading(paths[i], file);
    }
}

void CLoadNotes::CheckLostOnReading(const std::wstring& path, const CIniFile& file) {
    // Only a converted file can lose characters: it is read once more for its lines.
    std::string bytes;
    std::string reason;
    if (!mapweld::ReadWholeFile(file.Path(), bytes, reason)) return;
    const int codePage = file.CodePage();
    // The first lines are named one by one, the rest counted, so that a file of millions of
    // such lines costs no more than a few.
    constexpr size_t kLinesShown = 20;
    const LostLines lost = LinesLostOnReading(bytes, file.Text().detectUtf8, codePage, kLinesShown);
    for (const LostLine& line : lost.first) {
        m_lostOnReading.push_back(
            path + L": " + std::to_wstring(line.number) + W(msg::why::kLineNumberAfter) +
            L"\u300C" + mapweld::Utf8ToWide(ShownName(line.text, mapweld::kUtf8CodePage)) +
            L"\u300D: " + W(msg::why::kLostOnReadingBefore) + std::to_wstring(codePage) +
            W(msg::why::kLostOnReadingMiddle) + ShownCharacters(line.characters) +
            W(msg::why::kLostOnReadingAfter));
    }
    if (lost.count > lost.first.size())
        m_lostOnReading.push_back(path + L": " + W(msg::why::kMoreBefore) +
                                  std::to_wstring(lost.count - lost.first.size()) +
                                  W(msg::why::kMoreAfter));
}

// The places of FaultyNames, in the order of NamePlace.
constexpr const char* kPlaceWords[] = {"音源名", "フォルダ", "マップ名", "バンク名", "キーの名前"};

void CLoadNotes::CheckNames(const CModuleDef& module, int codePage) {
    for (const FaultyName& faulty : FaultyNames(module, codePage)) {
        const char* what = kPlaceWords[static_cast<int>(faulty.place)];
        const std::wstring shown = W(what) + L" \u300C" + Shown(faulty.name) + L"\u300D";
        if (faulty.controlCharacter)
            m_nameWarnings.push_back(
                shown + W(" に制御文字が入っています。Velmar の XML には入れられません。"));
        if (faulty.halfCharacter)
            m_nameWarnings.push_back(
                shown + W(" の最後が 2 バイト文字の半分です。後ろの引用符を巻き込むため、Velmar が"
                          "音源定義ファイルを読めなくなります。"));
    }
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
