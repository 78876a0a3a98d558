// The file names proposed for module names a user can type, in UTF-8: the command line writes
// to them by default and the wizard's save dialog opens with them. The name table of the core
// (output_name_test.cpp) reads each name in Shift-JIS; the wizard's test types each one in
// step 2 and reads back what its save dialog is proposed.
#pragma once

#include <string>

namespace testrows {

struct TypedName {
    const char* what;
    std::string name;
    std::string file;
};

inline const TypedName kTypedNames[] = {
    {"a plain name", "Sample Synth", "Sample Synth.xml"},
    // One row per character that cannot stand in a file name.
    {"backslash", "a\\b", "a_b.xml"},
    {"slash", "a/b", "a_b.xml"},
    {"colon", "a:b", "a_b.xml"},
    {"star", "a*b", "a_b.xml"},
    {"question mark", "a?b", "a_b.xml"},
    {"double quote, which would split the name in the dialog", "say \"q\"", "say _q_.xml"},
    {"less than", "a<b", "a_b.xml"},
    {"greater than", "a>b", "a_b.xml"},
    {"bar", "a|b", "a_b.xml"},
    {"tab and control characters",
     "a\tb\x01"
     "c\x1F",
     "a_b_c_.xml"},
    {"escape", "a\x1B[2Jb", "a_[2Jb.xml"},
    {"delete", "a\x7F", "a_.xml"},
    // No name starts with a dot: "." and ".." name folders, ".x" is a hidden file.
    {"dot", ".", "_.xml"},
    {"two dots", "..", "__.xml"},
    {"three dots", "...", "___.xml"},
    {"a name that would make \"..xml\"", "..xml", "__xml.xml"},
    {"a hidden file", ".hidden", "_hidden.xml"},
    {"path climbing", "../../etc/x", "___.._etc_x.xml"},
    {"dots inside and at the end stay", "a..b.", "a..b..xml"},
    // Shift-JIS characters whose trail byte is \ or | stay whole: ソ 表 能 ポ.
    {"trail byte 0x5C", "ソ表能", "ソ表能.xml"},
    {"trail byte 0x7C", "ポプ", "ポプ.xml"},
    {"a double-byte character, then a real backslash", "ソ\\", "ソ_.xml"},
    // Names Windows keeps for devices, whatever follows the first dot.
    {"CON", "CON", "CON_.xml"},
    {"nul in lower case", "nul", "nul_.xml"},
    {"COM1", "COM1", "COM1_.xml"},
    {"LPT9 with an extension", "LPT9.v2", "LPT9_.v2.xml"},
    {"AUX with blanks before the dot", "AUX .x", "AUX _.x.xml"},
    {"the console's input, any case", "conin$.x", "conin$_.x.xml"},
    {"the console's output, with a dot", "conout$.v2", "conout$_.v2.xml"},
    {"COM0 is not a device", "COM0", "COM0.xml"},
    {"CONSOLE is not a device", "CONSOLE", "CONSOLE.xml"},
    {"full-width letters are no device", "ＣＯＮ", "ＣＯＮ.xml"},
    // Blanks among other characters stay.
    {"blanks around a name", "  a  ", "  a  .xml"},
    {"ideographic spaces in a name", "音源　表", "音源　表.xml"},
};

}  // namespace testrows
