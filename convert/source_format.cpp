#include "convert/source_format.h"

#include <string>

#include "imd/ini_file.h"
#include "ins/ins_file.h"
#include "platform/codepage.h"

namespace mapweld {

namespace {

// The start of a text in UTF-16 with a byte-order mark, as UTF-8, so that its markup can be seen;
// any other text as it is. The root element comes long before the first 64 KB end.
std::string_view Readable(std::string_view bytes, std::string& converted) {
    const auto mark = FindByteOrderMark(bytes);
    if (!mark || mark->form == UnicodeForm::Utf8) return bytes;
    constexpr size_t kLookedAt = size_t(1) << 16;
    converted = UnicodeToAnsi(bytes.substr(mark->length, kLookedAt), mark->form, kUtf8CodePage);
    return converted;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool HasMidnamRoot(std::string_view bytes) {
    std::string converted;
    std::string_view text = Readable(bytes, converted);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t at = 0;
    for (;;) {
        while (at < text.size() && IsXmlBlank(text[at])) ++at;
        if (text.compare(at, 4, "<!--") == 0) {
            const size_t end = text.find("-->", at + 4);
            if (end == std::string_view::npos) return false;
            at = end + 3;
        } else if (text.compare(at, 2, "<?") == 0) {
            const size_t end = text.find("?>", at + 2);
            if (end == std::string_view::npos) return false;
            at = end + 2;
        } else if (text.compare(at, 2, "<!") == 0) {
            // A document type, perhaps with an internal subset in brackets.
            int depth = 0;
            size_t i = at + 2;
            for (; i < text.size(); ++i) {
                if (text[i] == '[') ++depth;
                if (text[i] == ']') --depth;
                if (text[i] == '>' && depth <= 0) break;
            }
            if (i >= text.size()) return false;
            at = i + 1;
        } else {
            break;
        }
    }
    constexpr std::string_view kRoot = "<MIDINameDocument";
    if (text.compare(at, kRoot.size(), kRoot) != 0) return false;
    const size_t after = at + kRoot.size();
    return after < text.size() &&
           (IsXmlBlank(text[after]) || text[after] == '>' || text[after] == '/');
}

bool HasImdSection(std::string_view bytes, const TextOptions& text) {
    // A header of that name holds the three letters in a row, in some letter case, in any code
    // page the files are read in; a UTF-16 file is looked at once converted.
    const auto mark = FindByteOrderMark(bytes);
    if (!mark || mark->form == UnicodeForm::Utf8) {
        bool letters = false;
        for (size_t i = 0; i + 3 <= bytes.size() && !letters; ++i) {
            if ((bytes[i] | 0x20) != 'i') continue;  // quick: most bytes are no I
            letters = ToUpperAscii(bytes[i]) == 'I' && ToUpperAscii(bytes[i + 1]) == 'M' &&
                      ToUpperAscii(bytes[i + 2]) == 'D';
        }
        if (!letters) return false;
    }
    return CIniFile::FromBytes(std::string(), std::string(bytes), text).HasSection("IMD");
}

SourceFormat FormatAtFirstSight(std::string_view bytes, const TextOptions& text) {
    if (HasMidnamRoot(bytes)) return SourceFormat::Midnam;
    std::string converted;
    const auto mark = FindByteOrderMark(bytes);
    std::string_view readable = bytes;
    if (mark && mark->form != UnicodeForm::Utf8) {
        converted = UnicodeToAnsi(bytes.substr(mark->length), mark->form, text.codePage);
        readable = converted;
    } else if (mark) {
        readable.remove_prefix(mark->length);
    }
    if (HasInstrumentDefinitionsPart(readable)) return SourceFormat::Ins;
    return SourceFormat::Imd;
}

}  // namespace mapweld
