// The buffered writer the export produces the module through: fixed text, escaped names and
// numbers go into one large buffer, which is handed to a byte sink (the file being written,
// standard output, or a string) whenever it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

class CXmlOut {
  public:
    // `expected`: the bytes that will be written, when known; a smaller output gets a buffer of
    // its own size.
    explicit CXmlOut(mapweld::ByteSink& sink, uint64_t expected = kBufferSize);
    CXmlOut(const CXmlOut&) = delete;
    CXmlOut& operator=(const CXmlOut&) = delete;

    void Text(std::string_view text) {
        if (text.size() <= m_capacity - m_used) {
            std::char_traits<char>::copy(m_buffer.get() + m_used, text.data(), text.size());
            m_used += text.size();
        } else {
            TextSlow(text);
        }
    }
    // The name with `&`, `<`, `>` and `"` replaced by their entities.
    void Name(std::string_view name);
    void Number(unsigned value);

    // Hands what is buffered to the sink. False once the sink has failed: what follows is
    // dropped, and the producer should stop.
    bool Flush();
    bool Failed() const { return m_failed; }

  private:
    // Larger than the file layer's own buffer, so that each handover is written straight out.
    static constexpr size_t kBufferSize = size_t(1) << 18;
    void TextSlow(std::string_view text);

    mapweld::ByteSink& m_sink;
    size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

// A sink that appends to a string (tests, and the in-memory expansion).
class CStringSink final : public mapweld::ByteSink {
  public:
    explicit CStringSink(std::string& text) : m_text(text) {}
    bool Write(std::string_view bytes) override {
        m_text.append(bytes);
        return true;
    }

  private:
    std::string& m_text;
};
