// The encoding a module file is written in: the one its template declares. Names are converted
// into it from the code page they were read in, one name at a time, before they are escaped.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/module_def.h"

// What the template's byte-order mark and XML declaration say.
struct OutputEncoding {
    enum class Form {
        Bytes,    // the template's bytes are used as they are
        Utf16LE,  // a UTF-16 template: expanded as UTF-8, written back as UTF-16 with its mark
        Utf16BE,
    };
    Form form = Form::Bytes;
    int codePage = 932;    // the code page names are written in (65001 for UTF-8 and UTF-16)
    std::string declared;  // the declaration's encoding name, as written; empty without one
    // The name for messages: the declared one, or what the template's mark or the XML default
    // makes it.
    std::string Name() const;
};

// Reads the encoding of the template's text. A template without a declaration is UTF-8 (or
// UTF-16 with a UTF-16 mark), as XML has it. False, with `reason`, when the declaration names an
// encoding this program cannot write names in, or one its byte-order mark contradicts.
bool ReadOutputEncoding(std::string_view templateText, OutputEncoding& encoding,
                        std::string& reason);

// A name that held characters the output's encoding lacks: they became '?'.
struct UnconvertibleName {
    const char* what;           // "module name", "folder", "map name", "bank name", "key name"
    std::string name;           // as read, in the code page of the load
    std::u32string characters;  // each once, in order
};

// Converts one name from the code page it was read in to the output's, keeping what could not be
// converted (each distinct name once).
class CNameConverter {
  public:
    CNameConverter(int fromCodePage, int toCodePage) : m_from(fromCodePage), m_to(toCodePage) {}

    std::string Convert(const std::string& name, const char* what);
    std::vector<UnconvertibleName> TakeUnconvertible() { return std::move(m_unconvertible); }

  private:
    int m_from;
    int m_to;
    std::vector<UnconvertibleName> m_unconvertible;
    std::set<std::pair<std::string, std::string>> m_reported;  // (what, name)
};

// The code pages a module's names are converted between as they are measured and written: from
// the one they were read in to the output's, one name at a time, never the module as a whole.
// Equal ones (as by default) leave the names as they are.
struct NameCodePages {
    int from = 0;
    int to = 0;
    // `name` as the output holds it: the name itself, or its conversion, kept in `scratch`.
    std::string_view Coded(std::string_view name, std::string& scratch) const {
        return from == to ? name : Converted(name, scratch, nullptr);
    }
    // The same, and whether the output's code page lacks some of the name's characters.
    std::string_view Coded(std::string_view name, std::string& scratch, bool& lacking) const {
        lacking = false;
        return from == to ? name : Converted(name, scratch, &lacking);
    }

  private:
    std::string_view Converted(std::string_view name, std::string& scratch, bool* lacking) const;
};

// The names of the module that hold characters the output's code page lacks, each distinct name
// once, in the module's order: its name and folder, then each collection's maps, a map's name
// before its banks', a drum kit's name and keys after the first bank that uses it.
std::vector<UnconvertibleName> UnconvertibleNames(const CModuleDef& module,
                                                  const NameCodePages& pages);
