#include "export/xml_out.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
    // Runs without a special character are copied whole; most names are one run.
    for (;;) {
        size_t run = 0;
        while (run < name.size()) {
            const char c = name[run];
            if (c == '&' || c == '<' || c == '>' || c == '"') break;
            ++run;
        }
        Text(name.substr(0, run));
        if (run == name.size()) return;
        switch (name[run]) {
            case '&':
                Text("&amp;");
                break;
            case '<':
                Text("&lt;");
                break;
            case '>':
                Text("&gt;");
                break;
            default:
                Text("&quot;");
                break;
        }
        name.remove_prefix(run + 1);
    }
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
