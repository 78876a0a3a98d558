/*
 * Measures or writes the fragment of a map collection without needing it whole in memory. WalkMaps
 * drives either receiver through the same sequence of texts, names and numbers: Measure adds up
 * lengths, while Write passes them to a CXmlOut. Both convert names between the same code pages,
 * so the sizes agree as long as the maps and pages don't change in between. BuildMapListXml runs
 * the two in turn to fill a string.
 */
#include "export/map_list_xml.h"

#include <string_view>

#include "export/xml_text.h"
#include "model/module_walk.h"

namespace {

constexpr std::string_view kDrumSetList = kDrumSetListPlaceholder;

// The one walk over a collection that both measures and writes the fragment, so that the size
// given before writing is the size written. `Out` takes fixed text, names and numbers.
template <class Out>
void WalkMaps(Out& out, const CInstMaps& maps, bool bWithTones) {
    ForEachMap(maps, [&out, bWithTones](const CInstMap& map) {
        out.Text("\t\t<Map Name=\"");
        out.Name(map.m_strName);
        out.Text("\">\r\n");
        ForEachSlot(map, [&out, bWithTones](int program, const CPC& slot) {
            out.Text("\t\t\t<PC Name=\"");
            // Reading the first bank needs a slot that holds one, so the walk must not pass an
            // empty slot here.
            out.Name(slot.begin()->m_strName);
            out.Text("\" PC=\"");
            out.Number(static_cast<unsigned>(program + 1));
            out.Text("\">\r\n");
            for (const CBank& bank : slot) {
                out.Text("\t\t\t\t<Bank Name=\"");
                out.Name(bank.m_strName);
                out.Text("\"");
                // 255 stands for a value that is not sent, so the attribute is left out; 0 is a
                // real value and is written.
                if (bank.m_lsb != 255) {
                    out.Text(" LSB=\"");
                    out.Number(bank.m_lsb);
                    out.Text("\"");
                }
                if (bank.m_msb != 255) {
                    out.Text(" MSB=\"");
                    out.Number(bank.m_msb);
                    out.Text("\"");
                }
                if (!bWithTones || !bank.m_strTone.AnyNamed()) {
                    out.Text(" />\r\n");
                    continue;
                }
                out.Text(">\r\n");
                ForEachTone(bank.m_strTone, [&out](size_t key, const CName& tone) {
                    out.Text("\t\t\t\t\t<Tone Name=\"");
                    out.Name(tone);
                    out.Text("\" Key=\"");
                    out.Number(static_cast<unsigned>(key));
                    out.Text("\" />\r\n");
                });
                out.Text("\t\t\t\t</Bank>\r\n");
            }
            out.Text("\t\t\t</PC>\r\n");
        });
        out.Text("\t\t</Map>\r\n");
    });
}

class Measure {
  public:
    explicit Measure(const NameCodePages& pages) : m_pages(pages) {}
    void Text(std::string_view text) { m_size.bytes += text.size(); }
    void Name(std::string_view name) {
        // Conversion comes before escaping, as in Write::Name. The resulting view may lie in
        // m_coded, so it is used up before the next name is converted.
        name = m_pages.Coded(name, m_coded);
        EscapeXmlInto(name, [this](std::string_view piece) { m_size.bytes += piece.size(); });
        // The cheap search for a percent sign spares most names an escaped copy. A placeholder
        // found here is still counted in bytes as its own characters; the caller that has lists
        // inserted there must swap those bytes for the list's size, as CModulePlan::Make does.
        if (name.find('%') != std::string_view::npos)
            m_size.drumSetPlaceholders +=
                CountOccurrences(EscapeXml(std::string(name)), kDrumSetList);
    }
    void Number(unsigned value) {
        // Must match the digits written: 99 counts 2 and 100 counts 3. A number above 999 would be
        // counted short and the planned size would be wrong.
        m_size.bytes += value < 10 ? 1 : value < 100 ? 2 : 3;  // never above 255
    }
    const MapListSize& Size() const { return m_size; }

  private:
    const NameCodePages& m_pages;
    std::string m_coded;
    MapListSize m_size;
};

// Writes through CXmlOut; a name holding the drum-set placeholder gets the drum-set list there.
class Write {
  public:
    // A null drumSets leaves placeholders in names as plain text. The sink, maps and pages are
    // only referred to, so they must outlive this object.
    Write(CXmlOut& out, const CInstMaps* drumSets, const NameCodePages& pages)
        : m_out(out), m_drumSets(drumSets), m_pages(pages) {}
    void Text(std::string_view text) { m_out.Text(text); }
    void Number(unsigned value) { m_out.Number(value); }
    void Name(std::string_view name) {
        name = m_pages.Coded(name, m_coded);
        if (!m_drumSets || name.find('%') == std::string_view::npos) {
            m_out.Name(name);
            return;
        }
        // This path escapes the name itself and sends the parts as Text, since the list between
        // them is markup that must not be escaped. With A%DRUMSETLIST%B it writes A, the whole
        // list, then B.
        const std::string escaped = EscapeXml(std::string(name));
        std::string_view rest = escaped;
        for (size_t at; (at = rest.find(kDrumSetList)) != std::string_view::npos;) {
            m_out.Text(rest.substr(0, at));
            // The null argument ends the nesting after one level: a placeholder inside a drum-set
            // name is written as it stands instead of starting the list again.
            WriteMapListXml(m_out, *m_drumSets, true, nullptr, m_pages);
            rest.remove_prefix(at + kDrumSetList.size());
        }
        m_out.Text(rest);
    }

  private:
    CXmlOut& m_out;
    const CInstMaps* m_drumSets;
    const NameCodePages& m_pages;
    std::string m_coded;
};

}  // namespace

MapListSize MeasureMapListXml(const CInstMaps& maps, bool bWithTones, const NameCodePages& pages) {
    Measure measure(pages);
    WalkMaps(measure, maps, bWithTones);
    return measure.Size();
}

void WriteMapListXml(CXmlOut& out, const CInstMaps& maps, bool bWithTones,
                     const CInstMaps* drumSetsInNames, const NameCodePages& pages) {
    Write write(out, drumSetsInNames, pages);
    WalkMaps(write, maps, bWithTones);
}

std::string BuildMapListXml(const CInstMaps& maps, bool bWithTones) {
    std::string text;
    const uint64_t bytes = MeasureMapListXml(maps, bWithTones).bytes;
    text.reserve(bytes);
    CStringSink sink(text);
    CXmlOut out(sink);
    WriteMapListXml(out, maps, bWithTones);
    // Hands on what out still holds; without it the returned text could lack its end.
    out.Flush();
    return text;
}
