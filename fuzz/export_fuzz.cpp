// Map lists and the template export on records loaded from arbitrary files. Whenever the names
// can stand in XML at all (no control characters, valid text of the code page, no list
// placeholder that the export would expand inside an attribute), the expanded shipped template
// must be well-formed XML, and reading it back must give every name and number of the record.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/xml_out.h"
#include "fuzz_input.h"
#include "imd/imd_loader.h"
#include "imd/ini_file.h"
#include "model/module_walk.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

using fuzzing::Fail;
using fuzzing::Shown;

std::string g_template;
// Whether the code page reads ASCII as UTF-8 reads it (found at start-up).
bool g_asciiKept = false;

void Silent(void*, const char*, ...) {}

bool IsAscii(std::string_view text) {
    for (const unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Names reach the output byte for byte; the XML can only be checked when each is text that XML
// may hold. Most names (and every empty key name) are ASCII, which is always valid text: the
// conversion, which sets up a converter on each call, is left for the others.
bool Writable(std::string_view name) {
    for (const unsigned char c : name) {
        if (c < 0x20 && c != '\t') return false;
    }
    if (name.find("%INSTRUMENTLIST%") != std::string::npos) return false;
    if (name.find("%DRUMSETLIST%") != std::string::npos) return false;
    return IsAscii(name) ||
           mapweld::AnsiToUtf8(name, 932).find("\xEF\xBF\xBD") == std::string::npos;
}

bool AllWritable(const CModuleDef& module) {
    if (!Writable(module.m_strName) || !Writable(module.m_strFolder)) return false;
    // The folder is filled in before the lists, also inside the name, where it can form a list
    // placeholder (the command line warns of such a name).
    if (!Writable(ModuleNameAsFilled(module))) return false;
    bool writable = true;
    for (const CInstMaps* maps : {&module.m_instMaps, &module.m_drumMaps}) {
        // A kit's key names are read once, however many banks name the kit.
        const CDrumKit* lastKit = nullptr;
        ForEachMap(*maps, [&](const CInstMap& map) {
            writable = writable && Writable(map.m_strName);
            ForEachBank(map, [&](int, const CBank& bank) {
                writable = writable && Writable(bank.m_strName);
                if (!writable || bank.m_strTone.Kit() == lastKit) return;
                lastKit = bank.m_strTone.Kit();
                ForEachTone(bank.m_strTone, [&](size_t, const CName& tone) {
                    writable = writable && Writable(tone);
                });
            });
        });
    }
    return writable;
}

// Appends a name as an XML reader gives it back from an attribute: in UTF-8, tabs read as
// spaces.
void AppendReadBack(std::string_view name, std::string& out) {
    const size_t start = out.size();
    if (g_asciiKept && IsAscii(name))
        out.append(name);
    else
        out += mapweld::AnsiToUtf8(name, 932);
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\t') out[i] = ' ';
    }
}

void AppendNumber(const char* label, uint8_t number, std::string& out) {
    out += label;
    if (number == 255)
        out += '-';
    else
        out += std::to_string(number);
}

// The record as a list of lines, one per element that the XML must hold.
void DescribeMaps(const CInstMaps& maps, bool bWithTones, std::string& out) {
    ForEachMap(maps, [&](const CInstMap& map) {
        out += "map ";
        AppendReadBack(map.m_strName, out);
        out += '\n';
        ForEachSlot(map, [&](int program, const CPC& slot) {
            out += "pc " + std::to_string(program + 1) + " ";
            AppendReadBack(slot.begin()->m_strName, out);
            out += '\n';
            for (const CBank& bank : slot) {
                out += "bank ";
                AppendReadBack(bank.m_strName, out);
                AppendNumber(" lsb=", bank.m_lsb, out);
                AppendNumber(" msb=", bank.m_msb, out);
                out += '\n';
                if (!bWithTones) continue;
                ForEachTone(bank.m_strTone, [&out](size_t key, const CName& tone) {
                    out += "tone " + std::to_string(key) + " ";
                    AppendReadBack(tone, out);
                    out += '\n';
                });
            }
        });
    });
}

// The same lines read from the document as the parser meets its elements, without building the
// document; anything unexpected shows up as a line of its own. A value that held an ampersand
// comes with it as the reference "&#38;" (the parser keeps entities unexpanded), which is read
// back as the ampersand; the document holds no other reference, since it declares no entities
// and the parser expands the predefined ones and character references.
class CStreamedElements {
  public:
    // Appends the lines of the document, the root's first; false when the text is not
    // well-formed XML, with the parser's message in `error`.
    bool Read(const std::string& utf8, std::string& out, std::string& error) {
        m_out = &out;
        m_level = 0;
        xmlParserCtxt* ctxt = xmlCreateMemoryParserCtxt(utf8.data(), static_cast<int>(utf8.size()));
        if (!ctxt) {
            error = "no parser";
            return false;
        }
        std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxt*)> owner(ctxt, xmlFreeParserCtxt);
        xmlCtxtUseOptions(
            ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
        if (xmlCharEncodingHandler* utf8Handler = xmlFindCharEncodingHandler("UTF-8"))
            xmlSwitchToEncoding(ctxt, utf8Handler);
        // The handler stays the one that builds a document, but for the elements and the text.
        ctxt->sax->startElementNs = Start;
        ctxt->sax->endElementNs = End;
        ctxt->sax->characters = nullptr;
        ctxt->sax->ignorableWhitespace = nullptr;
        ctxt->sax->cdataBlock = nullptr;
        ctxt->_private = this;
        xmlParseDocument(ctxt);
        if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        if (!ctxt->wellFormed) {
            error = ctxt->lastError.message ? ctxt->lastError.message : "?";
            return false;
        }
        return true;
    }

  private:
    static CStreamedElements& Of(void* ctx) {
        return *static_cast<CStreamedElements*>(static_cast<xmlParserCtxt*>(ctx)->_private);
    }

    // The element's attribute of that name, or "-" when it has none.
    void Attribute(const xmlChar** attributes, int count, const char* name) {
        std::string& out = *m_out;
        for (int i = 0; i < count; ++i) {
            const xmlChar** attribute = attributes + 5 * i;  // name, prefix, URI, value, end
            if (std::strcmp(reinterpret_cast<const char*>(attribute[0]), name) != 0) continue;
            const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                         static_cast<size_t>(attribute[4] - attribute[3]));
            size_t start = 0;
            for (size_t amp = value.find('&'); amp != std::string_view::npos;
                 amp = value.find('&', start)) {
                if (value.compare(amp, 5, "&#38;") != 0)
                    Fail("an unexpected reference in the value of " + std::string(name) + ": " +
                         Shown(value));
                out.append(value.substr(start, amp - start));
                out += '&';
                start = amp + 5;
            }
            out.append(value.substr(start));
            return;
        }
        out += '-';
    }

    static void Start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int count, int, const xmlChar** attributes) {
        CStreamedElements& self = Of(ctx);
        std::string& out = *self.m_out;
        const std::string_view name = reinterpret_cast<const char*>(localname);
        const int depth = self.m_level++ - 1;  // the root's children are at depth 0
        if (depth < 0) {
            out += "root ";
            out += name;
            out += ' ';
            self.Attribute(attributes, count, "Name");
            out += '|';
            self.Attribute(attributes, count, "Folder");
        } else if (depth == 0 && (name == "InstrumentList" || name == "DrumSetList")) {
            out += "list ";
            out += name;
        } else if (depth == 1 && name == "Map") {
            out += "map ";
            self.Attribute(attributes, count, "Name");
        } else if (depth == 2 && name == "PC") {
            out += "pc ";
            self.Attribute(attributes, count, "PC");
            out += ' ';
            self.Attribute(attributes, count, "Name");
        } else if (depth == 3 && name == "Bank") {
            out += "bank ";
            self.Attribute(attributes, count, "Name");
            out += " lsb=";
            self.Attribute(attributes, count, "LSB");
            out += " msb=";
            self.Attribute(attributes, count, "MSB");
        } else if (depth == 4 && name == "Tone") {
            out += "tone ";
            self.Attribute(attributes, count, "Key");
            out += ' ';
            self.Attribute(attributes, count, "Name");
        } else {
            out += "unexpected ";
            out += name;
            out += " at depth " + std::to_string(depth);
        }
        out += '\n';
    }

    static void End(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        --Of(ctx).m_level;
    }

    std::string* m_out = nullptr;
    int m_level = 0;  // elements open
};

void CheckXml(const CModuleDef& module, const std::string& text) {
    // The parser reads UTF-8; a module of ASCII (most are) reads the same without converting.
    const bool ascii = g_asciiKept && IsAscii(text);
    const std::string converted = ascii ? std::string() : mapweld::AnsiToUtf8(text, 932);
    const std::string& utf8 = ascii ? text : converted;
    // Kept from run to run with their room.
    static std::string expected, actual, error;
    actual.clear();
    if (!CStreamedElements().Read(utf8, actual, error))
        Fail("not well-formed XML: " + error + "\n" + Shown(text));

    // The module name is expanded first, so a folder placeholder inside it takes the folder.
    if (module.m_strName.find("%MODULEFOLDER%") != std::string::npos) return;
    expected.assign("root ModuleData ");
    AppendReadBack(module.m_strName, expected);
    expected += '|';
    AppendReadBack(module.m_strFolder, expected);
    expected += "\nlist InstrumentList\n";
    DescribeMaps(module.m_instMaps, false, expected);
    expected += "list DrumSetList\n";
    DescribeMaps(module.m_drumMaps, true, expected);
    if (actual != expected)
        Fail("the XML reads back differently\n--- expected\n" + Shown(expected) + "\n--- read\n" +
             Shown(actual));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::KeepConvertersLoaded();
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silent);
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    g_asciiKept = mapweld::AnsiToUtf8(ascii, 932) == ascii;
    std::string reason;
    if (!mapweld::ReadWholeFile(MAPWELD_TEMPLATE, g_template, reason) || g_template.empty())
        Fail("cannot read the template " MAPWELD_TEMPLATE ": " + reason);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::InputFiles input(data, size);

    std::unique_ptr<CModuleDef> module;
    LoadImdFiles(input.files, module);
    // The folder is typed by the user; here the first file gives it.
    module->m_strFolder = input.readers[0].GetString("IMD", "Folder", "");

    // The size planned before writing is the size written.
    CModulePlan plan;
    std::string reason;
    if (!plan.Make(g_template, *module, kMaxModuleBytes, reason))
        Fail("no plan for the module: " + reason);
    // Kept from run to run: a module of megabytes (a map listed many times) keeps its room
    // instead of mapping and unmapping it on every run.
    static std::string text;
    text.clear();
    CStringSink sink(text);
    if (!plan.Write(sink) || plan.Size() != text.size())
        Fail("the plan's size " + std::to_string(plan.Size()) + " is not the module's " +
             std::to_string(text.size()));
    if (AllWritable(*module)) CheckXml(*module, text);
    return 0;
}
