// The XML parser of the readers: what a handler hears, the encodings it reads and refuses, and
// where a malformed document is said to break.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "xml/xml_reader.h"

namespace {

using mapweld::xml::CXmlHandler;
using mapweld::xml::ParseXml;
using mapweld::xml::XmlElement;
using mapweld::xml::XmlOutcome;
using mapweld::xml::XmlResult;

// Writes what it hears as a compact trace: <name a=v ...> for a start tag, [text] for text
// (pieces joined), </name> for an end tag; stops once `stopAfter` start tags were heard.
class CTrace : public CXmlHandler {
  public:
    // The default of -1 means no stop: the count is lowered before it is compared with 0, so it
    // goes to -2, -3 and on. A start value of 0 does not stop either, as the first tag takes it to
    // -1.
    explicit CTrace(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    bool OnStartElement(const XmlElement& element) override {
        // Text heard before this tag has to enter the trace ahead of it, or it would end up inside
        // the wrong element.
        Flush();
        m_trace += "<" + std::string(element.name);
        for (const auto& attribute : element.attributes)
            m_trace += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
        m_trace += ">";
        // Returning false asks the parser to stop. The tag is already in the trace by then, so
        // with a start value of 2 the second start tag is the last thing recorded.
        return --m_stopAfter != 0;
    }
    bool OnEndElement(std::string_view name) override {
        Flush();
        // An empty-element tag such as <b/> is heard as a start and an end, so it traces as
        // <b></b>.
        m_trace += "</" + std::string(name) + ">";
        return true;
    }
    bool OnText(std::string_view text) override {
        // A parser may deliver one run of text in several calls, for instance around a line end or
        // an entity. Collecting the pieces here keeps the trace independent of where they were
        // split.
        m_text += text;
        return true;
    }
    const std::string& Trace() {
        // When a parse ends early, no further tag comes to flush the last text, so reading the
        // trace has to do it. That is why this method is not const.
        Flush();
        return m_trace;
    }

  private:
    void Flush() {
        // Tags with nothing between them leave no empty brackets, and a second flush adds nothing
        // because the text is cleared.
        if (!m_text.empty()) m_trace += "[" + m_text + "]";
        m_text.clear();
    }
    // Start tags still to be heard before the stop; negative once the count can no longer reach 0.
    int m_stopAfter;
    std::string m_trace;
    // Text heard since the last tag and not yet in m_trace.
    std::string m_text;
};

TEST(XmlReader, ElementsAttributesAndText) {
    struct Row {
        const char* what;
        std::string document;
        std::string trace;
    } rows[] = {
        {"attributes in document order, both quotes", "<a y=\"2\" x='1'><b/></a>",
         "<a y=2 x=1><b></b></a>"},
        {"entities and character references", "<a v=\"&lt;&amp;&#x263A;&#65;\">&gt;&quot;</a>",
         "<a v=<&\xE2\x98\xBA"
         "A>[>\"]</a>"},
        {"CDATA and comments", "<a><!-- no --><![CDATA[<x>]]></a>", "<a>[<x>]</a>"},
        {"declaration, doctype and an internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"ee\">]><a>&e;</a>", "<a>[ee]</a>"},
        {"line ends become LF", "<a>1\r\n2\r3</a>", "<a>[1\n2\n3]</a>"},
    };
    for (const Row& row : rows) {
        // A new handler for each row, since the trace and the tag count carry over from one parse
        // to the next.
        CTrace trace;
        const XmlResult result = ParseXml(row.document, trace);
        // A failed expectation does not end the loop, so the other rows still run; the label and
        // the parser's description tell which row failed and why.
        EXPECT_EQ(result.outcome, XmlOutcome::Parsed) << row.what << ": " << Describe(result);
        EXPECT_EQ(trace.Trace(), row.trace) << row.what;
    }
}

// Whatever the encoding of the document, the handler must hear UTF-8: the single ISO-8859-1 byte
// E9 arrives as the two bytes C3 A9.
TEST(XmlReader, Encodings) {
    struct Row {
        const char* what;
        // A std::string, because UTF-16 markup contains zero bytes. Those rows pass the length 10
        // (2 bytes of mark and 4 characters of 2 bytes); without it the text would end at the
        // first zero.
        std::string document;
        std::string trace;  // UTF-8
    } rows[] = {
        {"UTF-8 without a declaration", "<a>\xE9\x9F\xB3</a>", "<a>[\xE9\x9F\xB3]</a>"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<a/>", "<a></a>"},
        {"UTF-16LE with a byte-order mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<a></a>"},
        {"UTF-16BE with a byte-order mark", std::string("\xFE\xFF\0<\0a\0/\0>", 10), "<a></a>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
         "<a>[\xC3\xA9]</a>"},
        // Shift_JIS: trail bytes 5C and 7C (ソ, 表), half-width katakana (ｱ), ～ as code page 932
        // has it (U+FF5E), in text and in an attribute.
        {"Shift_JIS",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a n=\"\x83\x5C\">\x95\x5C\xB1\x81\x60</a>",
         "<a n=\xE3\x82\xBD>[\xE8\xA1\xA8\xEF\xBD\xB1\xEF\xBD\x9E]</a>"},
        {"Shift_JIS under other names, any case",
         "<?xml version='1.0' encoding='windows-31j'?><x/><!-- -->", "<x></x>"},
        {"CP932", "<?xml version='1.0' encoding='cp932'?><x>\x82\xa0</x>", "<x>[\xE3\x81\x82]</x>"},
    };
    for (const Row& row : rows) {
        CTrace trace;
        const XmlResult result = ParseXml(row.document, trace);
        EXPECT_EQ(result.outcome, XmlOutcome::Parsed) << row.what << ": " << Describe(result);
        EXPECT_EQ(trace.Trace(), row.trace) << row.what;
    }
}

TEST(XmlReader, FaultsWithTheirPlace) {
    struct Row {
        const char* what;
        std::string document;
        // UnknownEncoding is kept apart from Malformed: its description quotes the name as the
        // document spells it and gives no line or column.
        XmlOutcome outcome;
        std::string description;
    } rows[] = {
        {"empty", "", XmlOutcome::Malformed, "no element found at line 1, column 1"},
        {"a tag closed by another", "<a>\n  <b></a>", XmlOutcome::Malformed,
         "mismatched tag at line 2, column 8"},
        {"cut off", "<a>\n<b>", XmlOutcome::Malformed, "no element found at line 2, column 4"},
        {"two roots", "<a/><b/>", XmlOutcome::Malformed,
         "junk after document element at line 1, column 5"},
        {"garbage bytes", std::string("\x13\xFF\x00<", 4), XmlOutcome::Malformed,
         "not well-formed (invalid token) at line 1, column 1"},
        {"an attribute twice", "<a x='1' x='2'/>", XmlOutcome::Malformed,
         "duplicate attribute at line 1, column 10"},
        {"an undefined entity", "<a>\n\n&nope;</a>", XmlOutcome::Malformed,
         "undefined entity at line 3, column 1"},
        {"a byte that is no UTF-8", "<a>\xC0\xAF</a>", XmlOutcome::Malformed,
         "not well-formed (invalid token) at line 1, column 4"},
        // A pair that code page 932 does not assign, and a lead byte before a line end.
        {"Shift_JIS: an unassigned pair",
         "<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x85\x40</a>", XmlOutcome::Malformed,
         "not well-formed (invalid token) at line 2, column 4"},
        {"Shift_JIS: a lead byte alone",
         "<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x83\n</a>", XmlOutcome::Malformed,
         "not well-formed (invalid token) at line 2, column 4"},
        {"an encoding it cannot read", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a/>",
         XmlOutcome::UnknownEncoding,
         "the encoding \"EUC-JP\" that the XML declaration names cannot be read (readable: "
         "UTF-8, UTF-16, ISO-8859-1, US-ASCII, Shift_JIS)"},
        {"windows-1252 is not read either", "<?xml version='1.0' encoding='windows-1252'?><a/>",
         XmlOutcome::UnknownEncoding,
         "the encoding \"windows-1252\" that the XML declaration names cannot be read "
         "(readable: UTF-8, UTF-16, ISO-8859-1, US-ASCII, Shift_JIS)"},
    };
    for (const Row& row : rows) {
        CTrace trace;
        const XmlResult result = ParseXml(row.document, trace);
        EXPECT_EQ(result.outcome, row.outcome) << row.what;
        // The whole sentence is compared, so a change in the wording of a message fails here as
        // much as a wrong place does.
        EXPECT_EQ(Describe(result), row.description) << row.what;
    }
}

// The handler sees everything before the fault, and nothing after a stop.
TEST(XmlReader, HandlerStopsAndThrows) {
    CTrace before;
    // </a> arrives while <c> is open, so <c> is still heard but no end tag for it.
    EXPECT_EQ(ParseXml("<a><b>t</b><c></a>", before).outcome, XmlOutcome::Malformed);
    EXPECT_EQ(before.Trace(), "<a><b>[t]</b><c>");

    CTrace stopping(2);
    const XmlResult stopped = ParseXml("<a><b><c/></b></a>", stopping);
    // The document is well-formed, so this outcome can come only from the handler returning false.
    // No end tag follows in the trace, not even for the open <b>.
    EXPECT_EQ(stopped.outcome, XmlOutcome::Stopped);
    EXPECT_EQ(stopping.Trace(), "<a><b>");

    // The exception has to reach the caller of ParseXml with its own type, not turned into an
    // outcome.
    struct CThrowing : CXmlHandler {
        bool OnStartElement(const XmlElement&) override { throw std::bad_alloc(); }
        bool OnEndElement(std::string_view) override { return true; }
    } throwing;
    EXPECT_THROW(ParseXml("<a/>", throwing), std::bad_alloc);
}

// Both builds run the one Debian version of expat: the Linux build links the system's library,
// the Windows build compiles the same version's sources.
TEST(XmlReader, ParserIsDebiansVersion) {
    std::printf("expat %s (Debian's %s)\n", mapweld::xml::ParserVersion().c_str(),
                MAPWELD_EXPAT_DEBIAN_VERSION);
    // Only this version is compared; Debian's own version string is just printed, so that the test
    // log shows it on success too.
    EXPECT_EQ(mapweld::xml::ParserVersion(), MAPWELD_EXPAT_VERSION);
}

}  // namespace
