/*
 * Turns a map collection into one string of nested Map, PC, Bank and Tone lines. BuildMapListXml
 * walks the collection once to estimate the length and reserve it, then walks it again in the same
 * order and appends the lines, handing each bank to AppendBank. Names are escaped here before they
 * reach AppendXmlLine, which adds the tabs and line ends. The bank-select attributes come from a
 * table made on first use and shared by later calls.
 */
#include "export/MapListXml.h"

#include <array>
#include <charconv>

#include "export/XmlText.h"

namespace {

// " LSB=\"n\"" or " MSB=\"n\"" for every value, and nothing for 255 (not sent); made once.
struct BankSelectTexts {
    std::array<std::string, 256> lsb;
    std::array<std::string, 256> msb;
    BankSelectTexts() {
        for (unsigned value = 0; value < 255; ++value) {
            // Three digits are the most that values up to 254 need. to_chars writes no terminator,
            // so the string is built from the range it filled.
            char digits[4];
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            const std::string number(digits, end);
            lsb[value] = " LSB=\"" + number + "\"";
            msb[value] = " MSB=\"" + number + "\"";
        }
    }
};

const BankSelectTexts& BankSelect() {
    static const BankSelectTexts texts;
    return texts;
}

void AppendBank(std::string& out, const CBank& bank, bool bWithTones) {
    const std::string name = EscapeXml(bank.m_strName);
    const std::string& lsb = BankSelect().lsb[bank.m_lsb];
    const std::string& msb = BankSelect().msb[bank.m_msb];
    // Without tones to write, the element closes itself. With m_lsb 3 and m_msb 255 it carries
    // LSB="3" and no MSB, because the table's entry 255 stays empty.
    if (!bWithTones || !bank.m_strTone.AnyNamed()) {
        AppendXmlLine(out, 4, "<Bank Name=\"%s\"%s%s />", name.c_str(), lsb.c_str(), msb.c_str());
        return;
    }
    AppendXmlLine(out, 4, "<Bank Name=\"%s\"%s%s>", name.c_str(), lsb.c_str(), msb.c_str());
    for (size_t key = 0; key < CToneNames::kCount; ++key) {
        const std::string& tone = bank.m_strTone[key];
        // Skipping leaves the numbering alone: names at keys 36 and 38 are written with Key 36 and
        // 38.
        if (tone.empty()) continue;
        AppendXmlLine(out, 5, "<Tone Name=\"%s\" Key=\"%d\" />", EscapeXml(tone).c_str(),
                      static_cast<int>(key));
    }
    AppendXmlLine(out, 4, "</Bank>");
}

// About the size of the fragment, so that it is built in one allocation.
size_t EstimateSize(const CInstMaps& maps, bool bWithTones) {
    // Only a reservation depends on this sum, so it may be off: the string still grows if the text
    // turns out longer. The constants allow for the markup around each name.
    size_t size = 0;
    for (int m = 0; m < maps.GetSize(); ++m) {
        const CInstMap& map = *maps[m];
        size += 32 + map.m_strName.size();
        for (const CPC& slot : map.m_pc) {
            if (slot.IsEmpty()) continue;
            size += 40 + slot[0]->m_strName.size();
            for (int b = 0; b < slot.GetSize(); ++b) {
                const CBank& bank = *slot[b];
                size += 48 + bank.m_strName.size();
                if (!bWithTones || !bank.m_strTone.AnyNamed()) continue;
                for (size_t key = 0; key < CToneNames::kCount; ++key) {
                    if (!bank.m_strTone[key].empty()) size += 36 + bank.m_strTone[key].size();
                }
            }
        }
    }
    return size + size / 8;  // room for entities
}

}  // namespace

std::string BuildMapListXml(const CInstMaps& maps, bool bWithTones) {
    std::string out;
    out.reserve(EstimateSize(maps, bWithTones));
    for (int m = 0; m < maps.GetSize(); ++m) {
        const CInstMap& map = *maps[m];
        AppendXmlLine(out, 2, "<Map Name=\"%s\">", EscapeXml(map.m_strName).c_str());
        for (int program = 0; program < CInstMap::kProgramCount; ++program) {
            const CPC& slot = map.m_pc[static_cast<size_t>(program)];
            // An empty slot must be passed over before slot[0] is read below. The PC element takes
            // its name from the slot's first bank, and its number counts from 1, so slot 0 is
            // written as PC="1".
            if (slot.IsEmpty()) continue;
            AppendXmlLine(out, 3, "<PC Name=\"%s\" PC=\"%d\">", EscapeXml(slot[0]->m_strName).c_str(),
                          program + 1);
            for (int b = 0; b < slot.GetSize(); ++b) AppendBank(out, *slot[b], bWithTones);
            AppendXmlLine(out, 3, "</PC>");
        }
        AppendXmlLine(out, 2, "</Map>");
    }
    return out;
}
