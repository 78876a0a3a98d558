#include "export/MapListXml.h"

#include <cstdio>

#include "export/XmlText.h"

namespace {

// " LSB=\"n\"" or " MSB=\"n\"", or nothing for 255 (not sent).
std::string BankSelectAttribute(const char* name, uint8_t value) {
    if (value == 255) return std::string();
    char text[24];
    std::snprintf(text, sizeof text, " %s=\"%u\"", name, static_cast<unsigned>(value));
    return text;
}

void AppendBank(std::string& out, const CBank& bank, bool bWithTones) {
    const std::string name = EscapeXml(bank.m_strName);
    const std::string lsb = BankSelectAttribute("LSB", bank.m_lsb);
    const std::string msb = BankSelectAttribute("MSB", bank.m_msb);
    if (!bWithTones || !bank.m_strTone.AnyNamed()) {
        AppendXmlLine(out, 4, "<Bank Name=\"%s\"%s%s />", name.c_str(), lsb.c_str(), msb.c_str());
        return;
    }
    AppendXmlLine(out, 4, "<Bank Name=\"%s\"%s%s>", name.c_str(), lsb.c_str(), msb.c_str());
    for (size_t key = 0; key < CToneNames::kCount; ++key) {
        const std::string& tone = bank.m_strTone[key];
        if (tone.empty()) continue;
        AppendXmlLine(out, 5, "<Tone Name=\"%s\" Key=\"%d\" />", EscapeXml(tone).c_str(),
                      static_cast<int>(key));
    }
    AppendXmlLine(out, 4, "</Bank>");
}

}  // namespace

std::string BuildMapListXml(const CInstMaps& maps, bool bWithTones) {
    std::string out;
    for (int m = 0; m < maps.GetSize(); ++m) {
        const CInstMap& map = *maps[m];
        AppendXmlLine(out, 2, "<Map Name=\"%s\">", EscapeXml(map.m_strName).c_str());
        for (int program = 0; program < CInstMap::kProgramCount; ++program) {
            const CPC& slot = map.m_pc[static_cast<size_t>(program)];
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
