// Map lists and the template export on records loaded from arbitrary files. Whenever the names
// can stand in XML at all (no control characters, valid text of the code page, no list
// placeholder that the export would expand inside an attribute), the expanded shipped template
// must be well-formed XML, and reading it back must give every name and number of the record.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/xml_out.h"
#include "fuzz_input.h"
#include "imd/imd_loader.h"
#include "imd/ini_file.h"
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
    for (const CInstMaps* maps : {&module.m_instMaps, &module.m_drumMaps}) {
        for (int i = 0; i < maps->GetSize(); ++i) {
            const CInstMap* map = (*maps)[i];
            if (!Writable(map->m_strName)) return false;
            for (const CPC& slot : map->m_pc) {
                for (const CBank& filed : slot) {
                    const CBank* bank = &filed;
                    if (!Writable(bank->m_strName)) return false;
                    for (size_t key = 0; key < CToneNames::kCount; ++key) {
                        if (!Writable(bank->m_strTone[key])) return false;
                    }
                }
            }
        }
    }
    return true;
}

// A name as an XML reader gives it back from an attribute: in UTF-8, tabs read as spaces.
std::string ReadBack(std::string_view name) {
    std::string text =
        g_asciiKept && IsAscii(name) ? std::string(name) : mapweld::AnsiToUtf8(name, 932);
    for (char& c : text) {
        if (c == '\t') c = ' ';
    }
    return text;
}

// The record as a list of lines, one per element that the XML must hold.
void DescribeMaps(const CInstMaps& maps, bool bWithTones, std::string& out) {
    for (int i = 0; i < maps.GetSize(); ++i) {
        const CInstMap* map = maps[i];
        out += "map " + ReadBack(map->m_strName) + "\n";
        for (int p = 0; p < CInstMap::kProgramCount; ++p) {
            const CPC& slot = map->m_pc[p];
            if (slot.IsEmpty()) continue;
            out += "pc " + std::to_string(p + 1) + " " + ReadBack(slot[0]->m_strName) + "\n";
            for (const CBank& filed : slot) {
                const CBank* bank = &filed;
                out += "bank " + ReadBack(bank->m_strName);
                out += bank->m_lsb == 255 ? " lsb=-" : " lsb=" + std::to_string(bank->m_lsb);
                out += bank->m_msb == 255 ? " msb=-" : " msb=" + std::to_string(bank->m_msb);
                out += "\n";
                if (!bWithTones) continue;
                for (size_t key = 0; key < CToneNames::kCount; ++key) {
                    if (bank->m_strTone[key].empty()) continue;
                    out +=
                        "tone " + std::to_string(key) + " " + ReadBack(bank->m_strTone[key]) + "\n";
                }
            }
        }
    }
}

std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return "-";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Name(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The same lines read from the document. Anything unexpected shows up as a line of its own.
void DescribeElements(xmlNode* parent, int depth, std::string& out) {
    for (xmlNode* node = parent->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = Name(node);
        if (depth == 0 && (name == "InstrumentList" || name == "DrumSetList")) {
            out += "list " + name + "\n";
        } else if (depth == 1 && name == "Map") {
            out += "map " + Attribute(node, "Name") + "\n";
        } else if (depth == 2 && name == "PC") {
            out += "pc " + Attribute(node, "PC") + " " + Attribute(node, "Name") + "\n";
        } else if (depth == 3 && name == "Bank") {
            out += "bank " + Attribute(node, "Name") + " lsb=" + Attribute(node, "LSB") +
                   " msb=" + Attribute(node, "MSB") + "\n";
        } else if (depth == 4 && name == "Tone") {
            out += "tone " + Attribute(node, "Key") + " " + Attribute(node, "Name") + "\n";
        } else {
            out += "unexpected " + name + " at depth " + std::to_string(depth) + "\n";
        }
        DescribeElements(node, depth + 1, out);
    }
}

void CheckXml(const CModuleDef& module, const std::string& text) {
    const std::string utf8 = mapweld::AnsiToUtf8(text, 932);
    xmlDoc* doc = xmlReadMemory(
        utf8.data(), static_cast<int>(utf8.size()), "module.xml", "UTF-8",
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        Fail("not well-formed XML: " + std::string(error && error->message ? error->message : "?") +
             "\n" + Shown(text));
    }
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> owner(doc, xmlFreeDoc);

    // The module name is expanded first, so a folder placeholder inside it takes the folder.
    if (module.m_strName.find("%MODULEFOLDER%") != std::string::npos) return;
    xmlNode* root = xmlDocGetRootElement(doc);
    std::string expected = "root ModuleData " + ReadBack(module.m_strName) + "|" +
                           ReadBack(module.m_strFolder) + "\nlist InstrumentList\n";
    DescribeMaps(module.m_instMaps, false, expected);
    expected += "list DrumSetList\n";
    DescribeMaps(module.m_drumMaps, true, expected);
    std::string actual = "root " + Name(root) + " " + Attribute(root, "Name") + "|" +
                         Attribute(root, "Folder") + "\n";
    DescribeElements(root, 0, actual);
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
    std::string text;
    CStringSink sink(text);
    if (!plan.Write(sink) || plan.Size() != text.size())
        Fail("the plan's size " + std::to_string(plan.Size()) + " is not the module's " +
             std::to_string(text.size()));
    if (AllWritable(*module)) CheckXml(*module, text);
    return 0;
}
