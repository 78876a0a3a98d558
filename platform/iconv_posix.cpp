/*
 * Both conversions share one iconv descriptor, which can hold shift state between calls. Each
 * therefore resets it before converting and flushes it afterwards. ConvertAll gives up at the
 * first error, while ConvertSkipping resumes after it.
 */
#include "platform/iconv_posix.h"

#include <errno.h>

#include <vector>

namespace mapweld {

Iconv::Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}

Iconv::~Iconv() {
    // A failed iconv_open leaves -1 here, which is no descriptor to close.
    if (Ok()) iconv_close(m_cd);
}

bool Iconv::Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

bool Iconv::ConvertAll(std::string_view in, std::string& out) {
    if (!Ok()) return false;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buf[32];
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    // Running out of room also returns -1, and `out` is still untouched on failure.
    if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    // The closing shift sequence shares the same 32 bytes, so it can also fail for lack of room.
    if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buf, outPtr - buf);
    return true;
}

std::string Iconv::ConvertSkipping(std::string_view text) {
    std::string out;
    if (!Ok() || text.empty()) return out;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(4 * text.size() + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
        if (done != static_cast<size_t>(-1)) break;
        // iconv has already advanced `in` and `inLeft` past what it converted, so the next pass
        // continues there with the buffer emptied.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): skip one byte.
        out += '?';
        // `in` stands at the start of the rejected sequence, so its later bytes are tried again.
        ++in;
        --inLeft;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);  // the shift sequence of stateful charsets
    out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
    return out;
}

}  // namespace mapweld
