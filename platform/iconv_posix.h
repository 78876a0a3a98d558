// iconv, the system's conversions between charsets on POSIX systems: one descriptor, closed when
// it goes out of scope, and the two ways this program converts with it.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace mapweld {

class Iconv {
  public:
    // Charsets as iconv names them ("UTF-8", "CP932", the locale's codeset).
    Iconv(const char* to, const char* from);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Whether the system can convert between the two charsets.
    bool Ok() const;

    // Converts the whole of `in`, one character, into `out`; false when any of it does not
    // convert, or does not fit in 32 bytes.
    bool ConvertAll(std::string_view in, std::string& out);

    // Converts text of any length as far as it goes: a byte that starts no convertible sequence
    // (or a sequence cut off at the end) becomes '?' and the conversion goes on after it. Empty
    // when the descriptor is not Ok().
    std::string ConvertSkipping(std::string_view in);

  private:
    iconv_t m_cd;
};

}  // namespace mapweld
