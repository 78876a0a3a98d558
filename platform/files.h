// File access for the core. Paths are byte strings: on Windows UTF-8, opened as wide-character
// paths so that any file name works; elsewhere the bytes the system uses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mapweld {

// Reads a whole file. On failure returns false and sets `reason` to the system's explanation.
// A folder given as a file fails.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);

enum class WriteStatus {
    Written,
    OpenFailed,   // the destination could not be opened (missing folder, no access, in use)
    WriteFailed,  // writing or closing failed (disk full, device error)
    Abandoned,    // the producer gave up: nothing was replaced, the reason is the producer's own
};

// Receives a file's content as it is produced, through a buffer of the file layer's own. Once a
// write has failed, Write returns false and ignores what follows: the producer should stop.
class ByteSink {
  public:
    virtual bool Write(std::string_view bytes) = 0;

  protected:
    ~ByteSink() = default;
};

// Writes a file's whole content into the sink. Returns false when it gave up on its own account
// (not because the sink failed); the file is then left as it was.
using ContentProducer = std::function<bool(ByteSink&)>;

// Writes `bytes` as the whole content of `path`. A regular file (or a missing one) is replaced
// only once every byte is written to a temporary file beside it, so a failure leaves the previous
// file untouched and no half-written file. A destination that exists but is not a regular file
// (a device, a pipe) is written directly; a symbolic link is followed and its target replaced.
// A destination that another program holds open for writing (Windows) is an OpenFailed.
// The content is produced straight into the temporary file (or the device), never held whole.
WriteStatus WriteFileReplacing(const std::string& path, const ContentProducer& produce,
                               std::string& reason);
WriteStatus WriteFileReplacing(const std::string& path, std::string_view bytes,
                               std::string& reason);

// The folder of the running executable (no trailing separator).
std::string ExecutableFolder();

// `folder` and `name` joined by the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace mapweld
