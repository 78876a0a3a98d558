#include "export/xml_out.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "export/xml_text.h"

CXmlOut::CXmlOut(mapweld::ByteSink& sink, uint64_t expected)
    : m_sink(sink),
      m_capacity(
          static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(expected, kBufferSize)))),
      m_buffer(new char[m_capacity]) {}

void CXmlOut::TextSlow(std::string_view text) {
    if (!Flush()) return;
    if (text.size() >= m_capacity) {
        m_failed = !m_sink.Write(text);
        return;
    }
    std::memcpy(m_buffer.get(), text.data(), text.size());
    m_used = text.size();
}

void CXmlOut::Name(std::string_view name) {
    EscapeXmlInto(name, [this](std::string_view piece) { Text(piece); });
}

void CXmlOut::Number(unsigned value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text(std::string_view(digits, static_cast<size_t>(end - digits)));
}

bool CXmlOut::Flush() {
    if (!m_failed && m_used > 0) m_failed = !m_sink.Write(std::string_view(m_buffer.get(), m_used));
    m_used = 0;
    return !m_failed;
}
