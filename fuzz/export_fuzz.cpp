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

// Appends the attribute's value, or "-" when the element has none.
void AppendAttribute(xmlNode* node, const char* name, std::string& out) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        out += '-';
        return;
    }
    out += reinterpret_cast<const char*>(value);
    xmlFree(value);
}

// The same lines read from the document. Anything unexpected shows up as a line of its own.
void DescribeElements(xmlNode* parent, int depth, std::string& out) {
    for (xmlNode* node = parent->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string_view name = reinterpret_cast<const char*>(node->name);
        if (depth == 0 && (name == "InstrumentList" || name == "DrumSetList")) {
            out += "list ";
            out += name;
        } else if (depth == 1 && name == "Map") {
            out += "map ";
            AppendAttribute(node, "Name", out);
        } else if (depth == 2 && name == "PC") {
            out += "pc ";
            AppendAttribute(node, "PC", out);
            out += ' ';
            AppendAttribute(node, "Name", out);
        } else if (depth == 3 && name == "Bank") {
            out += "bank ";
            AppendAttribute(node, "Name", out);
            out += " lsb=";
            AppendAttribute(node, "LSB", out);
            out += " msb=";
            AppendAttribute(node, "MSB", out);
        } else if (depth == 4 && name == "Tone") {
            out += "tone ";
            AppendAttribute(node, "Key", out);
            out += ' ';
            AppendAttribute(node, "Name", out);
        } else {
            out += "unexpected ";
            out += name;
            out += " at depth " + std::to_string(depth);
        }
        out += '\n';
        DescribeElements(node, depth + 1, out);
    }
}

void CheckXml(const CModuleDef& module, const std::string& text) {
    // The parser reads UTF-8; a module of ASCII (most are) reads the same without converting.
    const bool ascii = g_asciiKept && IsAscii(text);
    const std::string converted = ascii ? std::string() : mapweld::AnsiToUtf8(text, 932);
    const std::string& utf8 = ascii ? text : converted;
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
    std::string expected = "root ModuleData ";
    AppendReadBack(module.m_strName, expected);
    expected += '|';
    AppendReadBack(module.m_strFolder, expected);
    expected += "\nlist InstrumentList\n";
    DescribeMaps(module.m_instMaps, false, expected);
    expected += "list DrumSetList\n";
    DescribeMaps(module.m_drumMaps, true, expected);
    std::string actual = "root ";
    actual += reinterpret_cast<const char*>(root->name);
    actual += ' ';
    AppendAttribute(root, "Name", actual);
    actual += '|';
    AppendAttribute(root, "Folder", actual);
    actual += '\n';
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
