#include "export/xml_out.h"

#include <charconv>

#include "export/xml_text.h"

void CXmlOut::Name(std::string_view name) {
    EscapeXmlInto(name, [this](std::string_view piece) { m_sink.Write(piece); });
}

void CXmlOut::Number(unsigned value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_sink.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
}
