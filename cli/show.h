// The tree of a module as --show prints it: one line per root field, map, program, bank and key,
// two spaces of indent per level, numbers first, the name last (after one space, when it is not
// empty).
//
//   module: NAME
//   folder: FOLDER
//   maps: N instrument maps (N banks), N drum set maps (N banks)
//     instrument map: NAME          (or "drum set map: NAME")
//       PROGRAM NAME                (1 to 128)
//         MSB LSB NAME              (0 to 255, "-" where none is sent)
//           KEY NOTE NAME           (drum banks: 0 to 127, key 60 = C4)
//
// A name that holds characters the module's encoding lacks shows them as '?', after "[?] ".
// Names are UTF-8 with control characters written as \xNN, as in every other message.
#pragma once

#include <functional>
#include <string>

#include "convert/module_view.h"

namespace cli {

// Produces the tree's text, UTF-8 with LF line ends, in pieces of a few KB each handed to
// `write`, so that a large module is never held whole as text.
void WriteTree(const mapweld::CModuleView& view,
               const std::function<void(const std::string&)>& write);

}  // namespace cli
