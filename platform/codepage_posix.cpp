// Code page conversions through iconv: code page N is iconv's "CP<N>".
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/codepage.h"

namespace mapweld {

// Velmar's files are Shift-JIS, whatever the locale of this machine.
int SystemCodePage() { return 932; }

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;  // input that is no character: becomes '?'

std::string IconvName(int codePage) {
    if (codePage == 65001) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// An iconv descriptor, closed when it goes out of scope.
class Iconv {
  public:
    Iconv(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole of `in` (a few bytes) into `out`; false when any of it does not convert.
    bool ConvertAll(std::string_view in, std::string& out) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char buf[32];
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        out.assign(buf, outPtr - buf);
        return true;
    }

    iconv_t Handle() const { return m_cd; }

  private:
    iconv_t m_cd;
};

std::string Utf32LE(char32_t c) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return bytes;
}

// Turns characters into code page bytes. Only a character that the code page holds as itself
// converts; one that iconv would merely approximate (U+301C WAVE DASH to the 932 byte pair of
// U+FF5E, U+00A5 YEN SIGN to '\') becomes '?', as on Windows without best-fit mapping.
class Encoder {
  public:
    explicit Encoder(int codePage)
        : m_toPage(IconvName(codePage), "UTF-32LE"), m_fromPage("UTF-32LE", IconvName(codePage)) {}

    void Append(char32_t c, std::string& out) {
        if (c == kInvalid) {
            out += '?';
            return;
        }
        if (c > 0xFFFF) {
            // Stored as two UTF-16 halves, a character the code page lacks is two '?', as the
            // platform's conversion writes it.
            const std::string bytes = Convert(c);
            out += bytes == "?" ? "??" : bytes;
            return;
        }
        // Up to three bytes per character, with their count in the top byte (0: not yet known),
        // in pages of 256 characters that are made when first needed.
        std::unique_ptr<Page>& page = m_pages[c >> 8];
        if (!page) page = std::make_unique<Page>();
        uint32_t& known = (*page)[c & 0xFF];
        if (known == 0) {
            std::string bytes = Convert(c);
            if (bytes.empty() || bytes.size() > 3) bytes = "?";
            known = static_cast<uint32_t>(bytes.size()) << 24;
            for (size_t i = 0; i < bytes.size(); ++i)
                known |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
        for (uint32_t i = 0; i < (known >> 24); ++i)
            out += static_cast<char>((known >> (8 * i)) & 0xFF);
    }

  private:
    std::string Convert(char32_t c) {
        if (!m_toPage.Ok() || !m_fromPage.Ok()) return c < 0x80 ? std::string(1, char(c)) : "?";
        std::string bytes, back;
        const std::string unit = Utf32LE(c);
        if (!m_toPage.ConvertAll(unit, bytes) || !m_fromPage.ConvertAll(bytes, back) ||
            back != unit)
            return "?";
        return bytes;
    }

    using Page = std::array<uint32_t, 256>;

    Iconv m_toPage;
    Iconv m_fromPage;
    std::array<std::unique_ptr<Page>, 256> m_pages;
};

// Decodes UTF-8; each maximal ill-formed part of the input gives one kInvalid.
template <class Emit>
void DecodeUtf8(std::string_view s, Emit emit) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            emit(c);
            ++i;
            continue;
        }
        int length;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            emit(kInvalid);
            ++i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
        size_t j = i + 1;
        int taken = 1;
        for (; taken < length && j < s.size(); ++taken, ++j) {
            const unsigned char t = s[j];
            if (taken == 1 ? (t < low || t > high) : (t < 0x80 || t > 0xBF)) break;
            cp = (cp << 6) | (t & 0x3F);
        }
        emit(taken == length ? cp : kInvalid);
        i = j;
    }
}

// Decodes UTF-16; an unpaired surrogate or a final odd byte gives kInvalid.
template <class Emit>
void DecodeUtf16(std::string_view s, bool bigEndian, Emit emit) {
    auto unit = [&](size_t i) -> char32_t {
        const unsigned char a = s[i], b = s[i + 1];
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const char32_t next = unit(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                emit(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        emit(u >= 0xD800 && u <= 0xDFFF ? kInvalid : u);
    }
    if (i < s.size()) emit(kInvalid);
}

}  // namespace

std::string UnicodeToAnsi(std::string_view text, UnicodeForm form, int codePage) {
    Encoder encoder(codePage);
    std::string out;
    out.reserve(text.size());
    auto emit = [&](char32_t c) { encoder.Append(c, out); };
    switch (form) {
        case UnicodeForm::Utf8:
            DecodeUtf8(text, emit);
            break;
        case UnicodeForm::Utf16LE:
            DecodeUtf16(text, false, emit);
            break;
        case UnicodeForm::Utf16BE:
            DecodeUtf16(text, true, emit);
            break;
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text, int codePage) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    Iconv conv("UTF-8", IconvName(codePage));
    if (!conv.Ok()) {
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacement;
        }
        return out;
    }
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        const size_t result = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buf, outPtr - buf);
        if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // An invalid or cut-off character: one replacement for a lead byte with its trail byte
        // (a byte below 0x40 is no trail byte, so a line end after a stray lead byte survives).
        out += kReplacement;
        size_t skip = 1;
        if (inLeft >= 2 && IsLeadByte(codePage, static_cast<unsigned char>(in[0])) &&
            static_cast<unsigned char>(in[1]) >= 0x40)
            skip = 2;
        in += skip;
        inLeft -= skip;
    }
    return out;
}

}  // namespace mapweld
