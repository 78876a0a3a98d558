// The writer the export produces the module through: fixed text, escaped names and numbers go
// straight into the sink's buffer (the file being written, standard output, or a string).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export/xml_text.h"
#include "platform/files.h"

class CXmlOut {
  public:
    explicit CXmlOut(mapweld::ByteSink& sink) : m_sink(sink) {}
    CXmlOut(const CXmlOut&) = delete;
    CXmlOut& operator=(const CXmlOut&) = delete;

    void Text(std::string_view text) { m_sink.Write(text); }
    // The name with `&`, `<`, `>` and `"` replaced by their entities.
    void Name(std::string_view name) {
        EscapeXmlInto(name, [this](std::string_view piece) { m_sink.Write(piece); });
    }
    void Number(unsigned value);

    // Hands what is buffered on. False once the sink has failed: what follows is dropped, and the
    // producer should stop.
    bool Flush() { return m_sink.Flush(); }
    bool Failed() const { return m_sink.Failed(); }

  private:
    mapweld::ByteSink& m_sink;
};

// A sink that appends to a string (tests, and the in-memory expansion). What is written is in the
// string once the sink is flushed.
class CStringSink final : public mapweld::ByteSink {
  public:
    explicit CStringSink(std::string& text) : ByteSink(kBufferSize), m_text(text) {}

  private:
    static constexpr size_t kBufferSize = 4096;
    bool Deliver(std::string_view bytes) override {
        m_text.append(bytes);
        return true;
    }

    std::string& m_text;
};
