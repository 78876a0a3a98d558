/*
 * Helps an observer of a load word what it hears and find text that does not survive. Reasons are
 * sorted into skipped and noted, repeated entries are dropped, and names are turned into UTF-8
 * that is fit to show. Two searches work on whole inputs: one walks a filled module for names with
 * control bytes or a cut-off double-byte character, the other goes through a file's raw bytes for
 * lines the code page cannot hold. The functions share no state, and neither search changes what
 * it looks at.
 */
#include "imd/load_report.h"

#include <cstdio>

#include "model/module_walk.h"
#include "platform/codepage.h"

namespace {

// What a name's bytes can be: a control character, the lead byte of a double-byte character of
// the code page, or anything else. Made once per code page; a module holds millions of names.
class ByteKinds {
  public:
    explicit ByteKinds(int codePage) {
        for (int c = 0; c < 256; ++c) {
            m_kind[c] = c < 0x20                                                       ? kControl
                        : mapweld::IsLeadByte(codePage, static_cast<unsigned char>(c)) ? kLead
                                                                                       : kPlain;
        }
    }
    bool HasControlCharacter(std::string_view name) const {
        for (const char c : name) {
            if (m_kind[static_cast<unsigned char>(c)] == kControl) return true;
        }
        return false;
    }
    // Walks from the front, because a trail byte can have the value of a lead byte, so the last
    // byte alone decides nothing. In code page 932, 83 83 is one whole character (false), while 83
    // 83 83 leaves a lead byte without its partner (true).
    bool EndsInLeadByte(std::string_view name) const {
        for (size_t i = 0; i < name.size(); ++i) {
            if (m_kind[static_cast<unsigned char>(name[i])] != kLead) continue;
            if (i + 1 == name.size()) return true;
            ++i;
        }
        return false;
    }

  private:
    enum Kind : unsigned char { kPlain, kControl, kLead };
    Kind m_kind[256];
};

}  // namespace

bool IsPassedOver(LoadReason reason) {
    switch (reason) {
        case LoadReason::MapSectionRepeated:
        case LoadReason::DrumKeysMissing:
        case LoadReason::BankSelectUnsendable:
        case LoadReason::BasedOnCycle:
        case LoadReason::BankSelMethodUnknown:
        case LoadReason::SetRepeated:
        case LoadReason::NoteListMissing:
            return false;
        // A reason added to the enum counts as passed over until it is listed above.
        default:
            return true;
    }
}

// The entry's views end with the call, so the set keeps copies. Value and `named` are not
// compared: entries that differ only there count as one.
bool CEntriesSeen::FirstTime(const LoadEntry& entry) {
    return m_seen
        .emplace(std::string(entry.file), std::string(entry.section), std::string(entry.key),
                 entry.reason)
        .second;
}

std::string EscapeControls(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A C1 control, U+0080 to U+009F, is C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            // The second byte of a C1 pair is its code point, and `++i` consumes it here: C2 85
            // becomes \x85.
            const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : byte;
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += escaped;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

std::string ShownName(std::string_view ansi, int codePage) {
    // Converted first: the escaping reads UTF-8, and would misjudge the bytes of a code page.
    return EscapeControls(mapweld::AnsiToUtf8(ansi, codePage));
}

std::vector<FaultyName> FaultyNames(const CModuleDef& module, int codePage) {
    std::vector<FaultyName> faulty;
    // Holds views into the module, which must not change during the walk.
    std::set<std::pair<NamePlace, std::string_view>> seen;
    const ByteKinds bytes(codePage);
    const auto check = [&](NamePlace place, std::string_view name) {
        const bool control = bytes.HasControlCharacter(name);
        const bool halfCharacter = bytes.EndsInLeadByte(name);
        // Only faulty names reach the set, so it stays small in a large module. The same name in
        // another place is reported again.
        if ((!control && !halfCharacter) || !seen.emplace(place, name).second) return;
        faulty.push_back({place, std::string(name), control, halfCharacter});
    };
    check(NamePlace::ModuleName, module.m_strName);
    check(NamePlace::Folder, module.m_strFolder);
    // Only drum sets name keys, and the banks of one kit share its names: each kit is looked at
    // once.
    std::set<const CDrumKit*> kits;
    for (const CInstMaps* maps : {&module.m_instMaps, &module.m_drumMaps}) {
        ForEachMap(*maps, [&](const CInstMap& map) {
            check(NamePlace::MapName, map.m_strName);
            ForEachBank(map, [&](int, const CBank& bank) {
                check(NamePlace::BankName, bank.m_strName);
                const CDrumKit* kit = bank.m_strTone.Kit();
                if (!kit || kit->m_nNamed == 0 || !kits.insert(kit).second) return;
                ForEachTone(*kit, [&](size_t, const CName& tone) {
                    check(NamePlace::KeyName, std::string_view(tone));
                });
            });
        });
    }
    return faulty;
}

// Chooses the reading in the same order as the profile reader: a mark first, then unmarked UTF-8
// if asked.
LostLines LinesLostOnReading(std::string_view bytes, bool detectUtf8, int codePage, size_t kept) {
    LostLines lines;
    // Only UTF-16 is converted: UTF-8 is looked at where it lies.
    std::string converted;
    std::string_view utf8;
    if (const auto mark = mapweld::FindByteOrderMark(bytes)) {
        if (mark->form == mapweld::UnicodeForm::Utf8) {
            utf8 = bytes.substr(mark->length);
        } else {
            // Goes to UTF-8, not to `codePage`, so that the characters that would be lost are
            // still there to be found.
            converted = mapweld::UnicodeToAnsi(bytes.substr(mark->length), mark->form,
                                               mapweld::kUtf8CodePage);
            utf8 = converted;
        }
    } else if (detectUtf8 && mapweld::IsUnmarkedUtf8(bytes)) {
        utf8 = bytes;
    } else {
        return lines;
    }
    if (codePage == mapweld::kUtf8CodePage) return lines;
    // A line ends at LF, CR LF or a lone CR.
    size_t number = 1;
    for (size_t pos = 0; pos < utf8.size();) {
        // One pass over the line finds its end and whether it holds anything but ASCII.
        size_t end = pos;
        bool ascii = true;
        for (; end < utf8.size() && utf8[end] != '\r' && utf8[end] != '\n'; ++end)
            ascii = ascii && static_cast<unsigned char>(utf8[end]) < 0x80;
        const std::string_view line = utf8.substr(pos, end - pos);
        std::u32string lost;
        if (!ascii) mapweld::Utf8ToCodePage(line, codePage, &lost);
        // Every losing line is counted, but only the first `kept` are stored: with `kept` 2, a
        // third one raises the count to 3 and is not copied.
        if (!lost.empty() && lines.count++ < kept) {
            std::u32string once;
            for (char32_t c : lost) {
                if (once.find(c) == std::u32string::npos) once += c;
            }
            lines.first.push_back({number, std::string(line), once});
        }
        // Steps over CR LF as one line end; blank lines still count. After a last line without an
        // end, `pos` passes the size and the loop stops.
        pos = end + (end + 1 < utf8.size() && utf8[end] == '\r' && utf8[end + 1] == '\n' ? 2 : 1);
        ++number;
    }
    return lines;
}
