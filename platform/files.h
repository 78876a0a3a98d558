// File access for the core. Paths are byte strings: on Windows UTF-8, opened as wide-character
// paths so that any file name works; elsewhere the bytes the system uses.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mapweld {

// The largest file ReadWholeFile reads unless told otherwise. Real imd files and templates take
// a few hundred KB; the limit keeps a huge or endless input (a sparse file, /dev/zero, a file that
// never stops growing) from taking the machine's memory.
constexpr size_t kMaxReadBytes = size_t(64) << 20;

// Reads a whole file. On failure returns false and sets `reason` to the system's explanation.
// A folder given as a file fails; so does a file of more than `limit` bytes ("too large (limit
// N MB)"), found from its size where it has one, or else after reading `limit` bytes.
//
// Only a regular file is read, or a path that names one of the program's own open descriptors
// (/dev/stdin, /dev/fd/N: see OwnDescriptorNamed), which is read from where it stands and left
// open. A named pipe, a device or a socket fails at once ("a named pipe, not a file"): reading one
// could wait forever for a writer or never end. A file that changes while it is read (cut short,
// written again) fails too, rather than giving part of what it held.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason,
                   size_t limit = kMaxReadBytes);

// The reason ReadWholeFile gives for a file over `limit` bytes.
std::string TooLargeReason(size_t limit);
// The reason ReadWholeFile gives for a file that changed while it was read.
std::string ChangedWhileReadReason();
// The reason ReadWholeFile gives for something that is not a file: `what` is "a named pipe",
// "a device" or "a socket".
std::string NotAFileReason(const std::string& what);

enum class WriteStatus {
    Written,
    OpenFailed,   // the destination could not be opened (missing folder, no access, in use)
    WriteFailed,  // writing or closing failed (disk full, device error)
    Abandoned,    // the producer gave up: nothing was replaced, the reason is the producer's own
};

// Receives a file's content as it is produced. The sink is the one buffer between the producer
// and the file: Write copies small pieces into it and hands it on whole when it fills; a piece
// larger than the buffer goes straight on. Once handing on has failed, Write returns false and
// ignores what follows: the producer should stop.
class ByteSink {
  public:
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    bool Write(std::string_view bytes) {
        if (bytes.size() <= m_capacity - m_used) {
            if (!bytes.empty()) std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return !m_failed;
        }
        return WriteThrough(bytes);
    }
    // Hands on what is buffered. False once handing on has failed.
    bool Flush();
    bool Failed() const { return m_failed; }

  protected:
    explicit ByteSink(size_t capacity);
    ~ByteSink();
    // Takes bytes where they go (the file, standard output, a string); false when that failed.
    virtual bool Deliver(std::string_view bytes) = 0;

  private:
    bool WriteThrough(std::string_view bytes);

    size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

// Writes a file's whole content into the sink. Returns false when it gave up on its own account
// (not because the sink failed); the file is then left as it was.
using ContentProducer = std::function<bool(ByteSink&)>;

// Writes what `produce` produces as the whole content of `path`. With IfExists::Replace, a
// regular file (or a missing one) is replaced only once every byte is written to a temporary file
// beside it, so a failure leaves the previous file untouched and no half-written file. A
// destination that exists but is not a regular file (a device, a pipe) is written directly; a named
// pipe only while a program reads it, else an OpenFailed. A symbolic link is followed and its
// target replaced, except (Linux) a link that another user made in a folder everyone may write to
// and that keeps entries to their owners (sticky, as /tmp): an OpenFailed. A destination that
// another program holds open for writing (Windows) is an OpenFailed, and so is a file without write
// permission for anyone (read-only).
//
// The replacing file keeps the replaced one's owner and group where the system allows, its mode
// without the set-user-ID and set-group-ID bits, and (Linux) its extended attributes and ACL;
// (Windows) its attributes such as hidden. A new file gets the mode any new file gets (the umask
// or the folder's default ACL).
// The content is produced straight into the temporary file (or the device), never held whole.
//
// The temporary file has no name until it is complete where the system allows (Linux), or is
// deleted when the program ends (Windows), so a program stopped at any moment leaves nothing
// behind; elsewhere a short hidden name, removed by RemovePendingTemporaryFile. A folder where no
// file can be created is an OpenFailed: the previous file is never written in place. A path that
// names one of the program's own open descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is
// written through that descriptor, so a redirection such as `>> log` keeps its meaning.
//
// What WriteFile does when something already stands at the path.
enum class IfExists {
    Replace,  // as above
    Keep,     // leave it and fail (OpenFailed, the system's "file exists"); the test and the
              // creation are one step, so of two programs creating one file exactly one succeeds
};
WriteStatus WriteFile(const std::string& path, const ContentProducer& produce, std::string& reason,
                      IfExists ifExists);

// Writes the content to the program's standard output, through the same buffer.
WriteStatus WriteStandardOutput(const ContentProducer& produce, std::string& reason);

// The program's own open descriptor that `path` names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), or -1. Always -1 on Windows.
int OwnDescriptorNamed(const std::string& path);

// Removes the named temporary file of a write in progress, if there is one. Safe to call from a
// signal handler; the handler then ends the program.
void RemovePendingTemporaryFile();

// `folder` and `name` joined by the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether anything stands at the path, a dangling symbolic link included.
bool PathTaken(const std::string& path);

// Whether Windows opens a device for a file whose name, up to its first dot and without the
// blanks before it, is `stem`: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9, in any
// ASCII letter case. Such a name is a device whatever follows the dot ("NUL.xml", "CON.v2.xml").
bool IsReservedDeviceName(std::string_view stem);

}  // namespace mapweld
