// Between the file layer's portable part (files.cpp) and the part of each system
// (files_posix.cpp, files_win.cpp): the one write call each system gives, and the buffered
// writer over it that both use. Only the file layer includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace mapweld {

#ifdef _WIN32
using SystemFile = void*;           // a HANDLE
using SystemError = unsigned long;  // a DWORD from GetLastError
#else
using SystemFile = int;   // a descriptor
using SystemError = int;  // an errno value
#endif

// Writes every byte to the file; returns 0 or the system's error. Each system's part has it.
SystemError WriteAll(SystemFile file, std::string_view bytes);
// Reads what comes next, at most `size` bytes, into `buffer`: `got` is 0 at the end. Returns 0 or
// the system's error. Each system's part has it.
SystemError ReadSome(SystemFile file, char* buffer, size_t size, size_t& got);
// The system's own words for an error. Each system's part has it.
std::string SystemReason(SystemError error);

// Reads from the file to its end into `bytes`, at most `limit` bytes. A file whose size said
// `expected` bytes when it was opened (0: its size says nothing, as for a device or a /proc file)
// must give exactly as many: fewer or more, it changed while it was read. Returns false with the
// reason, and `bytes` empty.
bool ReadBounded(SystemFile file, uint64_t expected, std::string& bytes, std::string& reason,
                 size_t limit);

// Produces the content into the file through a buffer of the layer's own, which collects small
// writes into large ones. Returns the status and sets `reason` on failure.
WriteStatus Produce(SystemFile file, const ContentProducer& produce, std::string& reason);

}  // namespace mapweld
