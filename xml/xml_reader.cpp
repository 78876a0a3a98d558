// The parse through expat. Shift_JIS is given to expat as an encoding it does not know itself:
// a table of what each byte starts (a character of its own, the lead byte of a pair, or nothing)
// and a conversion of each pair, both from the code page tables of the conversions, so that a
// module file reads back the same on every build.
#include "xml/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <new>

#include "platform/codepage.h"

namespace mapweld::xml {

namespace {

// The names under which documents declare Shift_JIS, compared without regard to ASCII case.
constexpr std::string_view kShiftJisNames[] = {"Shift_JIS", "Shift-JIS",   "SJIS",
                                               "x-sjis",    "Windows-31J", "CP932",
                                               "MS932",     "MS_Kanji",    "csShiftJIS"};
constexpr const char* kReadableEncodings = "UTF-8, UTF-16, ISO-8859-1, US-ASCII, Shift_JIS";

// expat takes a document in pieces of at most INT_MAX bytes; smaller pieces cost nothing more.
constexpr size_t kPieceBytes = size_t{1} << 24;

bool IsShiftJisName(std::string_view name) {
    return std::any_of(
        std::begin(kShiftJisNames), std::end(kShiftJisNames),
        [&](std::string_view known) { return EqualsIgnoringAsciiCase(name, known); });
}

int XMLCALL ConvertShiftJisPair(void* /*data*/, const char* bytes) {
    char32_t c;
    if (!DecodeCodePageUnit(std::string_view(bytes, 2), kShiftJisCodePage, c)) return -1;
    return static_cast<int>(c);
}

struct ParseState {
    XML_Parser parser;
    CXmlHandler& handler;
    XmlElement element;    // reused for every start tag
    std::string encoding;  // the name of an encoding that was refused
    // What a handler threw: it must not pass through expat's frames, so the parse stops and it is
    // thrown again once the parser is freed.
    std::exception_ptr thrown;
    // expat may still call a handler or two once stopped; the handler hears nothing after it
    // stopped.
    bool stopped = false;
};

void Stop(ParseState& state) {
    state.stopped = true;
    XML_StopParser(state.parser, XML_FALSE);
}

// Calls the handler, stopping the parse when it says so or throws.
template <class Call>
void Hand(ParseState& state, Call call) {
    if (state.stopped) return;
    try {
        if (!call()) Stop(state);
    } catch (...) {
        state.thrown = std::current_exception();
        Stop(state);
    }
}

XmlPosition CurrentPosition(XML_Parser parser) {
    return {static_cast<uint64_t>(XML_GetCurrentLineNumber(parser)),
            static_cast<uint64_t>(XML_GetCurrentColumnNumber(parser)) + 1};
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    ParseState& state = *static_cast<ParseState*>(data);
    Hand(state, [&] {
        state.element.name = name;
        state.element.attributes.clear();
        for (const XML_Char** a = attributes; *a; a += 2)
            state.element.attributes.push_back({a[0], a[1]});
        state.element.position = CurrentPosition(state.parser);
        return state.handler.OnStartElement(state.element);
    });
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    ParseState& state = *static_cast<ParseState*>(data);
    Hand(state, [&] { return state.handler.OnEndElement(name); });
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
    ParseState& state = *static_cast<ParseState*>(data);
    Hand(state,
         [&] { return state.handler.OnText(std::string_view(text, static_cast<size_t>(length))); });
}

int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (!IsShiftJisName(name)) {
        state.encoding = name;
        return XML_STATUS_ERROR;
    }
    const std::array<bool, 256>& lead = LeadBytes(kShiftJisCodePage);
    for (int b = 0; b < 256; ++b) {
        char32_t c;
        const char byte = static_cast<char>(b);
        if (lead[static_cast<size_t>(b)])
            info->map[b] = -2;
        else if (DecodeCodePageUnit(std::string_view(&byte, 1), kShiftJisCodePage, c))
            info->map[b] = static_cast<int>(c);
        else
            info->map[b] = -1;
    }
    info->data = nullptr;
    info->convert = ConvertShiftJisPair;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

const std::string_view* XmlElement::Attribute(std::string_view attributeName) const {
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == attributeName) return &attribute.value;
    }
    return nullptr;
}

XmlResult ParseXml(std::string_view bytes, CXmlHandler& handler) {
    XmlResult result;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw std::bad_alloc();
    ParseState state{parser, handler, {}, {}, nullptr, false};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnCharacters);
    XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, &state);

    XML_Status status = XML_STATUS_OK;
    size_t done = 0;
    do {
        const size_t piece = std::min(kPieceBytes, bytes.size() - done);
        const bool last = done + piece == bytes.size();
        status = XML_Parse(parser, bytes.data() + done, static_cast<int>(piece), last);
        done += piece;
        if (last) break;
    } while (status == XML_STATUS_OK);

    if (status != XML_STATUS_OK) {
        const XML_Error error = XML_GetErrorCode(parser);
        result.position = CurrentPosition(parser);
        if (error == XML_ERROR_ABORTED) {
            result.outcome = XmlOutcome::Stopped;
        } else if (error == XML_ERROR_UNKNOWN_ENCODING && !state.encoding.empty()) {
            result.outcome = XmlOutcome::UnknownEncoding;
            result.encoding = state.encoding;
        } else {
            result.outcome = XmlOutcome::Malformed;
            const XML_LChar* text = XML_ErrorString(error);
            result.message = text ? text : "not well-formed";
        }
    }
    XML_ParserFree(parser);
    if (state.thrown) std::rethrow_exception(state.thrown);
    return result;
}

std::string Describe(const XmlResult& result) {
    const std::string at = " at line " + std::to_string(result.position.line) + ", column " +
                           std::to_string(result.position.column);
    switch (result.outcome) {
        case XmlOutcome::Malformed:
            return result.message + at;
        case XmlOutcome::UnknownEncoding:
            // expat takes only letters, digits, '.', '_' and '-' as an encoding's name.
            return "the encoding \"" + result.encoding +
                   "\" that the XML declaration names cannot be read (readable: " +
                   kReadableEncodings + ")";
        case XmlOutcome::Parsed:
        case XmlOutcome::Stopped:
            break;
    }
    return "";
}

std::string ParserVersion() {
    const XML_Expat_Version version = XML_ExpatVersionInfo();
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.micro);
}

}  // namespace mapweld::xml
