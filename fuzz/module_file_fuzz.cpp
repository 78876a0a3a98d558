// Module files read back from arbitrary bytes: the reader must not crash, and the tree of rows
// must be walkable to its last key. Whenever every name can stand in an attribute as it is (no
// control character, which the parser gives for a character reference and an attribute turns
// into a blank, and no '%', which the export fills as a placeholder), writing the module read
// and reading it back again must give the same tree, with nothing left alone.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/module_file.h"
#include "convert/module_view.h"
#include "expand_template.h"
#include "export/export.h"
#include "fuzz_input.h"
#include "platform/codepage.h"

namespace {

using fuzzing::Fail;
using mapweld::CModuleView;
using mapweld::ViewNode;
using mapweld::ViewRow;

// The shipped template's shape, in UTF-8, so that the names read (UTF-8) are written as they are.
constexpr char kTemplate[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ModuleData Name=\"%MODULENAME%\" Folder=\"%MODULEFOLDER%\">\r\n"
    "\t<InstrumentList>\r\n%INSTRUMENTLIST%\t</InstrumentList>\r\n"
    "\t<DrumSetList>\r\n%DRUMSETLIST%\t</DrumSetList>\r\n"
    "</ModuleData>\r\n";

bool Writable(std::string_view name) {
    for (const unsigned char c : name) {
        if (c < 0x20 || c == '%') return false;
    }
    return true;
}

// Every row under `node`, one line each, and whether every name is writable.
void Describe(const CModuleView& view, const ViewNode& node, int depth, std::string& out,
              bool& writable) {
    for (const ViewRow& row : view.Children(node)) {
        writable = writable && Writable(row.name.text);
        out += std::to_string(depth) + " " + std::to_string(row.number) + " " +
               std::to_string(row.msb) + " " + std::to_string(row.lsb) + " " + row.note + " " +
               row.name.text + "\n";
        if (row.children != view.ChildCount(row.node)) Fail("a row miscounts its children");
        if (row.children != 0) Describe(view, row.node, depth + 1, out, writable);
    }
}

std::string Tree(const CModuleView& view, bool& writable) {
    const mapweld::ViewRoot root = view.Root();
    writable = Writable(root.name.text) && Writable(root.folder.text);
    std::string out = root.name.text + "\n" + root.folder.text + "\n";
    Describe(view, ViewNode(), 0, out, writable);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const mapweld::ModuleFile file = mapweld::ReadModuleFileBytes(bytes);
    if (file.outcome != mapweld::ModuleFileOutcome::Read) return 0;
    NameCodePages utf8;
    utf8.from = utf8.to = mapweld::kUtf8CodePage;
    bool writable = true;
    Tree(CModuleView(*file.module, utf8, &file.programNames), writable);
    // The export names a program by its first bank: the tree compared leaves the file's own.
    const std::string before = Tree(CModuleView(*file.module, utf8), writable);
    if (!writable) return 0;

    const std::string written = ExpandTemplate(kTemplate, *file.module);
    const mapweld::ModuleFile again = mapweld::ReadModuleFileBytes(written);
    if (again.outcome != mapweld::ModuleFileOutcome::Read)
        Fail("the module written does not read back: " + again.reason + "\n" + written);
    if (!again.leftAlone.empty()) Fail("the module written reads back with parts left alone");
    bool ignored = true;
    const std::string after = Tree(CModuleView(*again.module, utf8, &again.programNames), ignored);
    if (after != before) Fail("read back, the tree differs:\n" + before + "---\n" + after);
    return 0;
}
