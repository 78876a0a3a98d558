// The XML parser of the readers: a document held in memory is parsed by expat, and its elements
// and text are handed to a handler as they come, in UTF-8. The document may be in any encoding
// expat reads itself (UTF-8, UTF-16, ISO-8859-1, US-ASCII) or in Shift_JIS (code page 932, the
// encoding of Velmar's module files); another encoding its declaration names is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapweld::xml {

// A place in the document: line and column, both counted from 1 (the column in characters).
struct XmlPosition {
    uint64_t line = 0;
    uint64_t column = 0;
};

struct XmlAttribute {
    std::string_view name;
    std::string_view value;  // entities and character references replaced, UTF-8
};

// One start tag. The views are valid only during the call.
struct XmlElement {
    std::string_view name;
    std::vector<XmlAttribute> attributes;  // in document order
    XmlPosition position;                  // of the tag's '<'

    // The value of the attribute, or nullptr when the tag has none of that name.
    const std::string_view* Attribute(std::string_view attributeName) const;
};

// Receives the document as it is parsed. A handler returns false to stop the parse there (the
// result is then XmlOutcome::Stopped). The views are valid only during the call.
class CXmlHandler {
  public:
    virtual ~CXmlHandler() = default;
    virtual bool OnStartElement(const XmlElement& element) = 0;
    virtual bool OnEndElement(std::string_view name) = 0;
    // Character data, in as many pieces as the parser finds it (a reader joins them).
    virtual bool OnText(std::string_view /*text*/) { return true; }
};

enum class XmlOutcome {
    Parsed,
    Malformed,        // not well-formed XML: `message`, at `position`
    UnknownEncoding,  // the declaration names an encoding this parser cannot read: `encoding`
    Stopped,          // the handler stopped the parse
};

struct XmlResult {
    XmlOutcome outcome = XmlOutcome::Parsed;
    std::string message;   // for Malformed: the parser's English description
    XmlPosition position;  // for Malformed and UnknownEncoding: where the parse ended
    std::string encoding;  // for UnknownEncoding: the name as declared
};

// Parses `bytes` as one whole document. The handler hears every element and text before the
// first fault; a fault anywhere gives Malformed, also after the handler heard much of the file.
XmlResult ParseXml(std::string_view bytes, CXmlHandler& handler);

// The result as one line for a person: "not well-formed (invalid token) at line 3, column 7",
// "the encoding "EUC-JP" that the XML declaration names cannot be read (readable: UTF-8, UTF-16,
// ISO-8859-1, US-ASCII, Shift_JIS)". Empty for Parsed and Stopped.
std::string Describe(const XmlResult& result);

// The version of the expat library in use, as "2.5.0".
std::string ParserVersion();

}  // namespace mapweld::xml
