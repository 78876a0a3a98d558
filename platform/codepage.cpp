// The code page in force and the conversions, the same on every build: UTF-8 and UTF-16 are
// decoded here, and the system is asked only about single characters (codepage_system.h), whose
// answers are cached per code page.
#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/codepage_system.h"

namespace mapweld {

namespace {

// What decoding yields for input that is no character: written as '?'.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code pages that imd files may be in: ASCII-compatible, so that the profile layout reads the
// same in each, and either single-byte or with the lead bytes IsLeadByte knows. The first few are
// the ones messages offer.
struct KnownCodePage {
    int number;
    const char* what;
};
constexpr KnownCodePage kKnownCodePages[] = {
    {932, "Japanese, Shift-JIS"},
    {65001, "UTF-8"},
    {1252, "Western European"},
    {936, "Simplified Chinese, GBK"},
    {949, "Korean"},
    {950, "Traditional Chinese, Big5"},
    {874, "Thai"},
    {1250, "Central European"},
    {1251, "Cyrillic"},
    {1253, "Greek"},
    {1254, "Turkish"},
    {1255, "Hebrew"},
    {1256, "Arabic"},
    {1257, "Baltic"},
    {1258, "Vietnamese"},
    {437, "DOS United States"},
    {737, "DOS Greek"},
    {775, "DOS Baltic"},
    {850, "DOS Western European"},
    {852, "DOS Central European"},
    {855, "DOS Cyrillic"},
    {857, "DOS Turkish"},
    {858, "DOS Western European with euro"},
    {860, "DOS Portuguese"},
    {861, "DOS Icelandic"},
    {862, "DOS Hebrew"},
    {863, "DOS French Canadian"},
    {864, "DOS Arabic"},
    {865, "DOS Nordic"},
    {866, "DOS Russian"},
    {869, "DOS Greek 2"},
    {20127, "US-ASCII"},
    {28591, "ISO 8859-1"},
    {28592, "ISO 8859-2"},
    {28593, "ISO 8859-3"},
    {28594, "ISO 8859-4"},
    {28595, "ISO 8859-5"},
    {28596, "ISO 8859-6"},
    {28597, "ISO 8859-7"},
    {28598, "ISO 8859-8"},
    {28599, "ISO 8859-9"},
    {28605, "ISO 8859-15"},
};
constexpr size_t kOfferedCodePages = 6;

void AppendUtf8(char32_t c, std::string& out) {
    if (c == kInvalid || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(char32_t c, std::u16string& out) {
    if (c == kInvalid || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The length of the valid UTF-8 sequence at `i`, with its character; 0 when none is valid there.
// The range of the second byte rules out overlong forms, surrogates and values past U+10FFFF.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& c, size_t* taken = nullptr) {
    const unsigned char first = s[i];
    if (taken) *taken = 1;
    if (first < 0x80) {
        c = first;
        return 1;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    size_t k = 1;
    for (; k < length && i + k < s.size(); ++k) {
        const unsigned char t = s[i + k];
        if (k == 1 ? (t < low || t > high) : (t < 0x80 || t > 0xBF)) break;
        c = (c << 6) | (t & 0x3F);
    }
    if (taken) *taken = k;
    return k == length ? length : 0;
}

// Decodes UTF-8; each maximal ill-formed part (a byte that starts no sequence, or the start of a
// sequence cut short) gives one kInvalid.
template <class Emit>
void DecodeUtf8(std::string_view s, Emit emit) {
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        size_t taken;
        if (Utf8Sequence(s, i, c, &taken) == 0) c = kInvalid;
        emit(c);
        i += taken;
    }
}

// Decodes UTF-16 code units; an unpaired surrogate gives kInvalid.
template <class Unit, class Emit>
void DecodeUtf16(size_t count, Unit unit, Emit emit) {
    for (size_t i = 0; i < count; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const char32_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                emit(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        emit(u >= 0xD800 && u <= 0xDFFF ? kInvalid : u);
    }
}

// Bytes of UTF-16; a final odd byte gives kInvalid.
template <class Emit>
void DecodeUtf16Bytes(std::string_view s, bool bigEndian, Emit emit) {
    DecodeUtf16(
        s.size() / 2,
        [&](size_t i) -> char32_t {
            const unsigned char a = s[2 * i], b = s[2 * i + 1];
            return bigEndian ? (a << 8) | b : (b << 8) | a;
        },
        emit);
    if (s.size() % 2 != 0) emit(kInvalid);
}

// One code page's characters, asked of the system once each. Below 0x80 every code page we read is
// ASCII; above, a byte that stands for a C1 control or a private-use character counts as none,
// since the systems disagree on those (Windows maps 932's 0x80 and 0xA0, and 1252's 0x81, where
// iconv maps nothing).
class Codec {
  public:
    explicit Codec(int codePage) : m_codePage(codePage), m_usable(system::CanConvert(codePage)) {}

    // Appends the bytes of `c`; '?' for kInvalid and for a character the code page lacks, which is
    // also added to `unconvertible`.
    void Encode(char32_t c, std::string& out, std::u32string* unconvertible) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            return;
        }
        if (c == kInvalid) {
            out += '?';
            return;
        }
        if (c > 0xFFFF) {
            // Stored as two UTF-16 halves, a character the code page lacks is two '?', as the
            // Windows conversion writes it. No code page we read holds one.
            out += "??";
            if (unconvertible) *unconvertible += c;
            return;
        }
        // Up to three bytes per character, with their count in the top byte (0: not yet asked;
        // kLacking: the code page lacks it), in pages of 256 characters made when first needed.
        std::unique_ptr<Page>& page = m_encodePages[c >> 8];
        if (!page) page = std::make_unique<Page>();
        uint32_t& known = (*page)[c & 0xFF];
        if (known == 0) known = AskEncode(c);
        if (known == kLacking) {
            out += '?';
            if (unconvertible) *unconvertible += c;
            return;
        }
        for (uint32_t i = 0; i < (known >> 24); ++i)
            out += static_cast<char>((known >> (8 * i)) & 0xFF);
    }

    // Decodes the character at `i`, returning how many bytes it took: a lead byte takes the byte
    // after it when that byte could be a trail byte (0x40 or above), so a line end after a stray
    // lead byte stays a line end.
    size_t Decode(std::string_view s, size_t i, char32_t& c) {
        const unsigned char first = s[i];
        if (first < 0x80) {
            c = first;
            return 1;
        }
        if (IsLeadByte(m_codePage, first) && i + 1 < s.size() &&
            static_cast<unsigned char>(s[i + 1]) >= 0x40) {
            std::unique_ptr<Page>& page = m_pairs[first];
            if (!page) page = std::make_unique<Page>();
            uint32_t& known = (*page)[static_cast<unsigned char>(s[i + 1])];
            if (known == 0) known = AskDecode(s.substr(i, 2));
            c = known == kLacking ? kInvalid : known;
            return 2;
        }
        uint32_t& known = m_singles[first];
        if (known == 0) known = AskDecode(s.substr(i, 1));
        c = known == kLacking ? kInvalid : known;
        return 1;
    }

  private:
    using Page = std::array<uint32_t, 256>;
    static constexpr uint32_t kLacking = 0xFFFFFFFF;

    uint32_t AskEncode(char32_t c) const {
        std::string bytes;
        if (!m_usable || (c >= 0xD800 && c <= 0xDFFF) ||
            !system::EncodeCharacter(c, m_codePage, bytes) || bytes.empty() || bytes.size() > 3)
            return kLacking;
        uint32_t known = static_cast<uint32_t>(bytes.size()) << 24;
        for (size_t i = 0; i < bytes.size(); ++i)
            known |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        return known;
    }

    uint32_t AskDecode(std::string_view unit) const {
        char32_t c = 0;
        if (!m_usable || !system::DecodeCharacter(unit, m_codePage, c)) return kLacking;
        if (c == 0 || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) ||
            (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c == 0xFFFD)
            return kLacking;
        return c;
    }

    int m_codePage;
    bool m_usable;
    std::array<std::unique_ptr<Page>, 256> m_encodePages;
    std::array<std::unique_ptr<Page>, 256> m_pairs;  // by lead byte, then trail byte
    Page m_singles{};
};

// The caches of every code page, shared by all threads: each conversion holds the lock while it
// runs. (Not thread_local: the wizard's thread would then tear its caches down as it ends.)
std::recursive_mutex& CacheLock() {
    static std::recursive_mutex lock;
    return lock;
}

Codec& CodecFor(int codePage) {
    static std::unordered_map<int, std::unique_ptr<Codec>> codecs;
    std::unique_ptr<Codec>& codec = codecs[codePage];
    if (!codec) codec = std::make_unique<Codec>(codePage);
    return *codec;
}

// Calls emit with each character of text in the code page (kInvalid for what is none).
template <class Emit>
void DecodeCodePage(std::string_view text, int codePage, Emit emit) {
    if (codePage == kUtf8CodePage) {
        DecodeUtf8(text, emit);
        return;
    }
    Codec& codec = CodecFor(codePage);
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        i += codec.Decode(text, i, c);
        emit(c);
    }
}

// Something that takes characters and writes them in a code page.
class Encoder {
  public:
    Encoder(int codePage, std::string& out, std::u32string* unconvertible)
        : m_codec(codePage == kUtf8CodePage ? nullptr : &CodecFor(codePage)),
          m_out(out),
          m_unconvertible(unconvertible) {}
    void operator()(char32_t c) {
        if (m_codec)
            m_codec->Encode(c, m_out, m_unconvertible);
        else if (c == kInvalid)
            m_out += '?';
        else
            AppendUtf8(c, m_out);
    }

  private:
    Codec* m_codec;
    std::string& m_out;
    std::u32string* m_unconvertible;
};

}  // namespace

bool CodePageUsable(int codePage) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    for (const KnownCodePage& known : kKnownCodePages) {
        if (known.number == codePage)
            return codePage == kUtf8CodePage || system::CanConvert(codePage);
    }
    return false;
}

std::string CodePageList() {
    std::string list;
    for (size_t i = 0; i < kOfferedCodePages; ++i) {
        if (!list.empty()) list += ", ";
        list += std::to_string(kKnownCodePages[i].number) + " (" + kKnownCodePages[i].what + ")";
    }
    return list;
}

// Both builds use these tables rather than asking the system, so that a file parses the same on
// Linux and on Windows. They are made once: a file parsed in a double-byte code page asks about
// every byte.
const std::array<bool, 256>& LeadBytes(int codePage) {
    using Table = std::array<bool, 256>;
    const auto leading = [](unsigned char first, unsigned char last, Table& table) {
        for (int c = first; c <= last; ++c) table[static_cast<size_t>(c)] = true;
    };
    static const Table kShiftJis = [&] {
        Table table{};
        leading(0x81, 0x9F, table);
        leading(0xE0, 0xFC, table);
        return table;
    }();
    static const Table kWide = [&] {
        Table table{};
        leading(0x81, 0xFE, table);
        return table;
    }();
    static const Table kSingleByte{};
    switch (codePage) {
        case 932:  // Shift-JIS
            return kShiftJis;
        case 936:  // simplified Chinese (GBK)
        case 949:  // Korean (Unified Hangul Code)
        case 950:  // traditional Chinese (Big5)
            return kWide;
        default:  // single-byte code pages
            return kSingleByte;
    }
}

bool IsLeadByte(int codePage, unsigned char c) { return LeadBytes(codePage)[c]; }

std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = ToUpperAscii(c);
    return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    }
    return true;
}

std::optional<ByteOrderMark> FindByteOrderMark(std::string_view bytes) {
    static constexpr struct {
        std::string_view bytes;
        UnicodeForm form;
    } kMarks[] = {{"\xEF\xBB\xBF", UnicodeForm::Utf8},
                  {"\xFF\xFE", UnicodeForm::Utf16LE},
                  {"\xFE\xFF", UnicodeForm::Utf16BE}};
    for (const auto& mark : kMarks) {
        if (bytes.substr(0, mark.bytes.size()) == mark.bytes)
            return ByteOrderMark{mark.form, mark.bytes.size()};
    }
    return std::nullopt;
}

bool IsUnmarkedUtf8(std::string_view bytes) {
    if (FindByteOrderMark(bytes)) return false;
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        // ASCII runs go eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            uint64_t word = 0;
            for (int k = 0; k < 8; ++k)
                word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        char32_t c;
        const size_t length = Utf8Sequence(bytes, i, c);
        if (length == 0) return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

std::string UnicodeToAnsi(std::string_view text, UnicodeForm form, int codePage) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    std::string out;
    out.reserve(text.size());
    Encoder encode(codePage, out, nullptr);
    switch (form) {
        case UnicodeForm::Utf8:
            DecodeUtf8(text, encode);
            break;
        case UnicodeForm::Utf16LE:
            DecodeUtf16Bytes(text, false, encode);
            break;
        case UnicodeForm::Utf16BE:
            DecodeUtf16Bytes(text, true, encode);
            break;
    }
    return out;
}

std::string ConvertCodePage(std::string_view text, int from, int to,
                            std::u32string* unconvertible) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    if (from == to) return std::string(text);
    std::string out;
    out.reserve(text.size());
    DecodeCodePage(text, from, Encoder(to, out, unconvertible));
    return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage, std::u32string* unconvertible) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    std::string out;
    out.reserve(utf8.size());
    DecodeUtf8(utf8, Encoder(codePage, out, unconvertible));
    return out;
}

std::string CodePageToUtf8(std::string_view text, int codePage) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    std::string out;
    out.reserve(text.size());
    DecodeCodePage(text, codePage, [&out](char32_t c) { AppendUtf8(c, out); });
    return out;
}

std::string AnsiToUtf8(std::string_view text, int codePage) {
    return CodePageToUtf8(text, codePage);
}

std::string Utf16ToCodePage(std::u16string_view utf16, int codePage,
                            std::u32string* unconvertible) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    std::string out;
    out.reserve(utf16.size());
    DecodeUtf16(
        utf16.size(), [&](size_t i) -> char32_t { return utf16[i]; },
        Encoder(codePage, out, unconvertible));
    return out;
}

std::u16string CodePageToUtf16(std::string_view text, int codePage) {
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    std::u16string out;
    out.reserve(text.size());
    DecodeCodePage(text, codePage, [&out](char32_t c) { AppendUtf16(c, out); });
    return out;
}

std::u32string UnconvertibleCharacters(std::u16string_view utf16, int codePage) {
    std::u32string all;
    Utf16ToCodePage(utf16, codePage, &all);
    std::u32string once;
    for (char32_t c : all) {
        if (once.find(c) == std::u32string::npos) once += c;
    }
    return once;
}

bool DecodeCodePageUnit(std::string_view unit, int codePage, char32_t& c) {
    if (unit.empty() || unit.size() > 2 || codePage == kUtf8CodePage) return false;
    const std::lock_guard<std::recursive_mutex> hold(CacheLock());
    char32_t decoded;
    if (CodecFor(codePage).Decode(unit, 0, decoded) != unit.size() || decoded == kInvalid)
        return false;
    c = decoded;
    return true;
}

std::string CharacterToUtf8(char32_t c) {
    std::string out;
    AppendUtf8(c, out);
    return out;
}

}  // namespace mapweld
