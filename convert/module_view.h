// A module as a tree of rows, the one both front ends show: the root (the module's name, folder
// and counts), its maps (the instrument maps, then the drum-set maps), a map's programs, a
// program's banks, a drum bank's named keys. The rows are data (numbers and names); the front
// ends word them and lay them out.
//
// The tree is read lazily: Children gives the rows under one node, found in the record when
// asked, so showing the root or one map of a module of 100,000 banks costs no more than that
// level. Nothing of the record is copied.
//
// Names come as the module file will hold them: converted to the output's code page, and back to
// the code page of the names, so that a character the output lacks stands as '?'; the row says
// so. The conversion is the export's own (NameCodePages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/conversion.h"
#include "export/output_encoding.h"
#include "model/module_def.h"

namespace mapweld {

// The names of programs that differ from the name of their slot's first bank, which is the name
// the export gives a program. A module file read back may name a program as it likes.
using ProgramNames = std::unordered_map<const CPC*, std::string>;

enum class ViewLevel { Root, Map, Program, Bank, Key };

// Where a row stands: enough to find its children again. Plain data, cheap to copy; valid as
// long as the view's record.
struct ViewNode {
    ViewLevel level = ViewLevel::Root;
    bool drums = false;            // Map and below: a drum-set map (else an instrument map)
    size_t map = 0;                // Map and below: the map's index in its collection
    int program = 0;               // Program and below: 0 to 127
    size_t bank = 0;               // Bank and below: the bank's index in its slot
    const CBank* pBank = nullptr;  // Bank and below: the bank itself
    int key = 0;                   // Key: 0 to 127
};

// One name of a row, as the module file holds it.
struct ViewName {
    std::string text;      // in the view's code page of the names, '?' where the output lacks
    bool lacking = false;  // the output's encoding lacks some of its characters
};

// The root of the tree: the module itself.
struct ViewRoot {
    ViewName name;
    ViewName folder;
    size_t instrumentMaps = 0;
    size_t instrumentBanks = 0;
    size_t drumMaps = 0;
    size_t drumBanks = 0;
};

// A row under the root. Which fields are set depends on the level:
//   Map      name, drums, children (its programs)
//   Program  number (1 to 128, as Velmar counts), name, children (its banks)
//   Bank     msb, lsb (kNotSent for none), name, children (its named keys; drum banks only)
//   Key      number (0 to 127), note (NoteName), name, children 0
struct ViewRow {
    ViewNode node;
    int number = 0;
    int msb = kNotSent;
    int lsb = kNotSent;
    const char* note = "";
    ViewName name;
    size_t children = 0;

    static constexpr int kNotSent = 255;
};

// The name of a note by its number, key 60 being C4 (so key 0 is C-1 and key 127 G9), with
// sharps: "C-1", "C#-1", ... "G9". key must be 0 to 127.
const char* NoteName(int key);

class CModuleView {
  public:
    static constexpr size_t kAll = std::numeric_limits<size_t>::max();

    // A view of `module`, whose names are of code page `pages.from`, written in `pages.to`. The
    // record and `programNames` must outlive the view; the maps must not change while it is
    // read. The name and folder may (the wizard's step 2 edits them): Root reads them each time.
    CModuleView(const CModuleDef& module, const NameCodePages& pages,
                const ProgramNames* programNames = nullptr);

    // The code page of every name the view gives.
    int NamesCodePage() const { return m_pages.from; }

    ViewRoot Root() const;
    // The rows under `node`, from the `first` to at most `count` of them, in the module's order:
    // under the root the instrument maps, then the drum-set maps; under a map the programs that
    // hold banks, by number; under a program its banks in order; under a drum bank its named
    // keys by number.
    std::vector<ViewRow> Children(const ViewNode& node, size_t first = 0,
                                  size_t count = kAll) const;
    // How many rows Children gives for `node` (all of them).
    size_t ChildCount(const ViewNode& node) const;

    // Any name of the view's code page as the module file would hold it (a name being typed,
    // before it is the record's).
    ViewName AsWritten(std::string_view name) const;

  private:
    const CInstMaps& Maps(bool drums) const {
        return drums ? m_module.m_drumMaps : m_module.m_instMaps;
    }
    ViewRow MapRow(bool drums, size_t index) const;
    ViewRow ProgramRow(const ViewNode& map, int program) const;
    ViewRow BankRow(const ViewNode& program, size_t index, const CBank& bank) const;

    const CModuleDef& m_module;
    NameCodePages m_pages;
    const ProgramNames* m_programNames;
};

// The code pages a conversion's module is shown in: its names' code page, and the encoding the
// template declares (the names' own when the conversion did not get as far as the template).
NameCodePages ViewCodePages(const ConversionResult& conversion);

}  // namespace mapweld
