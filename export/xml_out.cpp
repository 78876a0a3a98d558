/*
 * Sends unsigned numbers to the sink as decimal digits, without a heap string.
 */
#include "export/xml_out.h"

#include <charconv>

void CXmlOut::Number(unsigned value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_sink.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
}
