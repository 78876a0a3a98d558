// The format of an input file, told by its content rather than by its name.
#pragma once

#include <string_view>

#include "convert/conversion.h"
#include "imd/profile_data.h"

namespace mapweld {

// The format a file's bytes look like at first sight: a MIDINameDocument root is MIDNAM, a
// ".Instrument Definitions" part is .ins, anything else imd. A file that looks like MIDNAM or .ins
// is still imd when it has an [IMD] section (HasImdSection decides): every file read as imd
// before reads so still.
SourceFormat FormatAtFirstSight(std::string_view bytes, const TextOptions& text);

// Whether the root element of an XML document (after its declaration, comments, processing
// instructions and document type) is MIDINameDocument.
bool HasMidnamRoot(std::string_view bytes);

// Whether the file has an [IMD] section as the profile reader finds it; cheap for a file whose
// text cannot hold one.
bool HasImdSection(std::string_view bytes, const TextOptions& text);

}  // namespace mapweld
