/*
 * Walks a module view depth first and turns it into indented text. Rows gather in one buffer,
 * which goes to the caller's function whenever it reaches the piece size, so memory does not grow
 * with the whole text. The root fields come first, then a recursion prints each row ahead of its
 * children. A last flush hands over the remainder.
 */
#include "cli/show.h"

#include "imd/load_report.h"

namespace cli {

namespace {

using mapweld::ViewLevel;
using mapweld::ViewRow;

// A threshold, not a cap: it is tested after a whole line is added, so a piece can run past it but
// ends at a line end.
constexpr size_t kPiece = 16 * 1024;

class CTreeText {
  public:
    CTreeText(const mapweld::CModuleView& view,
              const std::function<void(const std::string&)>& write)
        : m_view(view), m_write(write) {}

    void Root() {
        const mapweld::ViewRoot root = m_view.Root();
        Line(0, "module:", root.name);
        Line(0, "folder:", root.folder);
        m_text += "maps: " + Counted(root.instrumentMaps, "instrument map", "instrument maps") +
                  " (" + Counted(root.instrumentBanks, "bank", "banks") + "), " +
                  Counted(root.drumMaps, "drum set map", "drum set maps") + " (" +
                  Counted(root.drumBanks, "bank", "banks") + ")\n";
        // Depth 1 puts maps at two spaces, their programs at four.
        Below(mapweld::ViewNode(), 1);
    }

    void Flush() {
        if (!m_text.empty()) m_write(m_text);
        m_text.clear();
    }

  private:
    static std::string Counted(size_t count, const char* singular, const char* plural) {
        return std::to_string(count) + " " + (count == 1 ? singular : plural);
    }
    static std::string Selected(int value) {
        return value == ViewRow::kNotSent ? "-" : std::to_string(value);
    }

    // Depth 2 with fields "5" and name "Piano" gives four spaces, then "5 Piano"; an empty name
    // leaves no trailing space.
    void Line(int depth, const std::string& fields, const mapweld::ViewName& name) {
        m_text.append(static_cast<size_t>(depth) * 2, ' ');
        m_text += fields;
        if (name.lacking) m_text += " [?]";
        if (!name.text.empty()) m_text += " " + ShownName(name.text, m_view.NamesCodePage());
        m_text += '\n';
        if (m_text.size() >= kPiece) Flush();
    }

    // The rows under `node`, each followed by its own.
    void Below(const mapweld::ViewNode& node, int depth) {
        for (const ViewRow& row : m_view.Children(node)) {
            Line(depth, Fields(row), row.name);
            if (row.children != 0) Below(row.node, depth + 1);
        }
    }

    static std::string Fields(const ViewRow& row) {
        switch (row.node.level) {
            case ViewLevel::Map:
                return row.node.drums ? "drum set map:" : "instrument map:";
            case ViewLevel::Program:
                return std::to_string(row.number);
            case ViewLevel::Bank:
                return Selected(row.msb) + " " + Selected(row.lsb);
            case ViewLevel::Key:
                return std::to_string(row.number) + " " + row.note;
            case ViewLevel::Root:
                break;
        }
        return "";
    }

    // Both references are borrowed, so the view and the function must outlive this object.
    const mapweld::CModuleView& m_view;
    const std::function<void(const std::string&)>& m_write;
    std::string m_text;
};

}  // namespace

void WriteTree(const mapweld::CModuleView& view,
               const std::function<void(const std::string&)>& write) {
    CTreeText text(view, write);
    text.Root();
    // Without this, text still under the threshold would be lost.
    text.Flush();
}

}  // namespace cli
