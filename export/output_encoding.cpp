/*
 * Works out which encoding a template's text calls for and finds the names that encoding cannot
 * hold. ReadOutputEncoding weighs the byte-order mark against the XML declaration and fills an
 * OutputEncoding, or refuses with a reason. NameCodePages then converts single names for whoever
 * measures or writes them, while UnconvertibleNames walks the module through one CNameConverter,
 * whose record of names already reported spans both map collections.
 */
#include "export/output_encoding.h"

#include <cstdlib>
#include <set>

#include "model/module_walk.h"
#include "platform/codepage.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding name of an XML declaration at the start of `text`; false when there is none, or
// none that names an encoding.
bool DeclaredEncoding(std::string_view text, std::string& name) {
    // The size test comes before text[5] is read, and the space required there keeps
    // "<?xml-stylesheet" from passing as a declaration.
    if (!StartsWith(text, "<?xml") || text.size() < 6 || !IsXmlSpace(text[5])) return false;
    // Without a closing "?>" this is npos, and substr then keeps the whole text.
    const size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return false;
    at += 8;
    while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != '=') return false;
    ++at;
    while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return false;
    // The value ends at the same kind of quote that opened it.
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) return false;
    name = std::string(declaration.substr(at + 1, close - at - 1));
    return true;
}

// The digits after `prefix`, as a code page number; 0 when the name is not prefix + digits.
int NumberAfter(const std::string& upper, const char* prefix) {
    const std::string p = prefix;
    // At most five digits are accepted, so the number stays within 99999 and cannot overflow.
    // "WINDOWS-1252" after "WINDOWS-" gives 1252, while "WINDOWS-31J" fails on its J and is found
    // only through the table in CodePageOfEncoding.
    if (upper.size() <= p.size() || upper.compare(0, p.size(), p) != 0 ||
        upper.size() > p.size() + 5)
        return 0;
    int number = 0;
    for (size_t i = p.size(); i < upper.size(); ++i) {
        if (upper[i] < '0' || upper[i] > '9') return 0;
        number = number * 10 + (upper[i] - '0');
    }
    return number;
}

// The code page of an XML encoding name (compared without regard to case), 0 when there is none
// this program writes. The names of one encoding in several spellings.
int CodePageOfEncoding(const std::string& name) {
    const std::string upper = mapweld::ToUpperAscii(name);
    static const struct {
        const char* name;
        int codePage;
    } kNames[] = {
        {"SHIFT_JIS", 932}, {"SHIFT-JIS", 932},  {"SJIS", 932},        {"X-SJIS", 932},
        {"MS_KANJI", 932},  {"CSSHIFTJIS", 932}, {"WINDOWS-31J", 932}, {"MS932", 932},
        {"UTF-8", 65001},   {"UTF8", 65001},     {"US-ASCII", 20127},  {"ASCII", 20127},
        {"GBK", 936},       {"BIG5", 950},       {"LATIN1", 28591},
    };
    for (const auto& known : kNames) {
        if (upper == known.name) return known.codePage;
    }
    int number = NumberAfter(upper, "WINDOWS-");
    if (number == 0) number = NumberAfter(upper, "CP");
    if (number == 0) number = NumberAfter(upper, "IBM");
    if (number == 0) {
        // The parts map to code pages from 28591 up: "ISO-8859-2" gives part 2 and code page
        // 28592.
        const int part = NumberAfter(upper, "ISO-8859-");
        if (part > 0 && part <= 16) number = 28590 + part;
    }
    // A number read from digits can be anything, so it must still pass CodePageUsable; names found
    // in the table have returned above without this test.
    return number != 0 && mapweld::CodePageUsable(number) ? number : 0;
}

std::u32string Once(const std::u32string& characters) {
    std::u32string once;
    for (char32_t c : characters) {
        if (once.find(c) == std::u32string::npos) once += c;
    }
    return once;
}

// Converts every name of the collection once, for what it loses, in the order the module holds
// them.
void CheckMaps(const CInstMaps& maps, CNameConverter& convert) {
    std::set<const CDrumKit*> kits;  // a kit shared by several banks is checked once
    ForEachMap(maps, [&](const CInstMap& map) {
        // The converted text is dropped throughout this walk; only the losses the converter
        // records are wanted.
        convert.Convert(map.m_strName, "map name");
        ForEachBank(map, [&](int, const CBank& bank) {
            convert.Convert(std::string(bank.m_strName), "bank name");
            const CDrumKit* kit = bank.m_strTone.Kit();
            if (!kit || !kits.insert(kit).second) return;
            convert.Convert(std::string(kit->m_strName), "bank name");
            ForEachTone(*kit, [&](size_t, const CName& tone) {
                convert.Convert(std::string(tone), "key name");
            });
        });
    });
}

}  // namespace

std::string OutputEncoding::Name() const {
    if (!declared.empty()) return declared;
    return form == Form::Bytes ? "UTF-8" : "UTF-16";
}

bool ReadOutputEncoding(std::string_view text, OutputEncoding& encoding, std::string& reason) {
    encoding = OutputEncoding();
    std::string declared;
    const auto mark = mapweld::FindByteOrderMark(text);
    if (mark && mark->form != mapweld::UnicodeForm::Utf8) {
        const bool bigEndian = mark->form == mapweld::UnicodeForm::Utf16BE;
        encoding.form = bigEndian ? OutputEncoding::Form::Utf16BE : OutputEncoding::Form::Utf16LE;
        encoding.codePage = mapweld::kUtf8CodePage;
        // The mark is cut off first because DeclaredEncoding expects "<?xml" at the very start.
        const std::string utf8 =
            mapweld::UnicodeToAnsi(text.substr(mark->length), mark->form, mapweld::kUtf8CodePage);
        if (DeclaredEncoding(utf8, declared)) {
            encoding.declared = declared;
            const std::string upper = mapweld::ToUpperAscii(declared);
            // Plain "UTF-16" fits either byte order, but a name that states an order must match
            // the mark: a big-endian mark with "UTF-16LE" is refused.
            if (upper != "UTF-16" && upper != (bigEndian ? "UTF-16BE" : "UTF-16LE")) {
                reason =
                    "the template is UTF-16 (it starts with a UTF-16 byte-order mark) but "
                    "declares encoding \"" +
                    declared + "\"";
                return false;
            }
        }
        return true;
    }
    const bool utf8Mark = mark.has_value();
    if (!DeclaredEncoding(text.substr(utf8Mark ? mark->length : 0), declared)) {
        encoding.codePage = mapweld::kUtf8CodePage;  // XML's default
        return true;
    }
    encoding.declared = declared;
    // "UTF-16" is not among the names known here, so a template that declares it without a UTF-16
    // mark gets 0 and is refused below.
    encoding.codePage = CodePageOfEncoding(declared);
    if (encoding.codePage == 0) {
        reason = "the template declares encoding \"" + declared +
                 "\", which this program cannot write names in (it writes Shift_JIS, UTF-8, "
                 "UTF-16 and code pages such as windows-1252)";
        return false;
    }
    // A UTF-8 mark with "Shift_JIS" ends here, since 932 is not 65001.
    if (utf8Mark && encoding.codePage != mapweld::kUtf8CodePage) {
        reason = "the template starts with a UTF-8 byte-order mark but declares encoding \"" +
                 declared + "\"";
        return false;
    }
    return true;
}

std::string CNameConverter::Convert(const std::string& name, const char* what) {
    std::u32string lost;
    std::string converted = mapweld::ConvertCodePage(name, m_from, m_to, &lost);
    // The key pairs the kind with the name, so one text used as a map name and as a key name is
    // reported once for each. The entry keeps `what` as a bare pointer, so callers must pass a
    // string that outlives it, as the literals here do.
    if (!lost.empty() && m_reported.emplace(what, name).second)
        m_unconvertible.push_back({what, name, Once(lost)});
    return converted;
}

// The view returned points into `scratch`, so it holds only until the caller changes that string
// or reuses it for another name.
std::string_view NameCodePages::Converted(std::string_view name, std::string& scratch,
                                          bool* lacking) const {
    if (!lacking) {
        scratch = mapweld::ConvertCodePage(name, from, to);
        return scratch;
    }
    std::u32string lost;
    scratch = mapweld::ConvertCodePage(name, from, to, &lost);
    *lacking = !lost.empty();
    return scratch;
}

std::vector<UnconvertibleName> UnconvertibleNames(const CModuleDef& module,
                                                  const NameCodePages& pages) {
    // With equal pages names are written unconverted, so none can lose a character.
    if (pages.from == pages.to) return {};
    CNameConverter convert(pages.from, pages.to);
    convert.Convert(module.m_strName, "module name");
    convert.Convert(module.m_strFolder, "folder");
    CheckMaps(module.m_instMaps, convert);
    CheckMaps(module.m_drumMaps, convert);
    return convert.TakeUnconvertible();
}
