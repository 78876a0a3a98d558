// The file name a module is proposed under: the command line's default output and the name the
// wizard's save dialog opens with follow this one rule, and the module names both refuse.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mapweld {

// Whether a module name holds nothing but blanks (spaces, ideographic and no-break spaces, tabs,
// line breaks), or nothing at all. Velmar's module picker would show such a module without a
// name, so both front ends refuse it. `name` is in `codePage`.
bool IsBlankName(std::string_view name, int codePage);

// How the file system counts the length of a name, given in UTF-8: one unit for each character
// at least.
using NameLength = std::function<size_t(std::string_view utf8)>;
// UTF-16 units, as Windows counts.
size_t Utf16Length(std::string_view utf8);

// "<module name>.xml" in UTF-8, for a module name in `codePage`, made safe to stand as one file
// name on Windows and POSIX systems:
// - the name is read as characters of its code page, so a byte of \ or | that is part of a
//   double-byte character stays in it, while a byte below 0x40 after a lead byte is never taken
//   as its trail byte; bytes that are no character become U+FFFD;
// - \ / : * ? " < > |, control characters (C0, DEL, C1) become '_';
// - leading dots become '_' ("." and ".." name folders, ".x" is a hidden file), so no name starts
//   with a dot; a name of nothing but blanks, or of nothing, becomes '_' for each blank (one '_'
//   for nothing);
// - a name Windows keeps for a device (CON, NUL, COM1, ..., also with ¹ ² ³ for the digit) gets a
//   '_' before its first dot;
// - the name is cut, between whole characters before ".xml", until `length` of the whole file
//   name is at most `room`; at least one character is kept, so a room of fewer than five is not
//   met.
std::string ModuleFileName(std::string_view moduleName, int codePage, size_t room,
                           const NameLength& length);

// A file the conversion reads that the output would replace, and so lose.
enum class OutputClash {
    None,
    Template,  // the output is the template
    Input,     // the output is one of the inputs
};
// Whether `output` names (links and other spellings included) the template or one of `inputs`.
OutputClash FindOutputClash(const std::string& output, const std::string& templatePath,
                            const std::vector<std::string>& inputs);

}  // namespace mapweld
