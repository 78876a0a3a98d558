/*
 * Buffers outgoing content for a system file, reads a file into memory under a size limit, and
 * answers small questions about paths and names. Output runs from a producer through ByteSink's
 * buffer to FileSink's Deliver, and a last Finish pushes out the rest and yields the error.
 * Failure is sticky: once a delivery fails, later flushes drop their bytes.
 */
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files_system.h"

namespace mapweld {

namespace {

// The file layer's sink: its buffer is handed to the system's write call; it remembers the
// first error and writes nothing after it.
class FileSink final : public ByteSink {
  public:
    explicit FileSink(SystemFile file) : ByteSink(kBufferSize), m_file(file) {}
    // Writes what is buffered; returns 0 or the first error.
    SystemError Finish() {
        Flush();
        return m_error;
    }

  private:
    // Large enough that a module's pieces, however small, reach the system in few large writes.
    static constexpr size_t kBufferSize = size_t(1) << 18;
    bool Deliver(std::string_view bytes) override {
        m_error = WriteAll(m_file, bytes);
        return m_error == 0;
    }
    SystemFile m_file;
    SystemError m_error = 0;
};

}  // namespace

// With capacity 0 there is no buffer, and WriteThrough hands each piece straight to Deliver.
ByteSink::ByteSink(size_t capacity)
    : m_capacity(capacity), m_buffer(capacity > 0 ? new char[capacity] : nullptr) {}

// Flushes nothing, since the derived Deliver is gone by now: bytes still buffered are lost unless
// Flush ran before.
ByteSink::~ByteSink() = default;

bool ByteSink::WriteThrough(std::string_view bytes) {
    // Older bytes must leave first to keep the order. With a capacity of 262144, a piece of 300000
    // bytes then skips the buffer, while one of 100 starts it afresh.
    if (!Flush()) return false;
    if (bytes.size() >= m_capacity) {
        m_failed = !Deliver(bytes);
    } else {
        std::memcpy(m_buffer.get(), bytes.data(), bytes.size());
        m_used = bytes.size();
    }
    return !m_failed;
}

bool ByteSink::Flush() {
    if (!m_failed && m_used > 0) m_failed = !Deliver(std::string_view(m_buffer.get(), m_used));
    // Reset on failure too, so the same bytes are not delivered twice.
    m_used = 0;
    return !m_failed;
}

WriteStatus Produce(SystemFile file, const ContentProducer& produce, std::string& reason) {
    FileSink sink(file);
    const bool produced = produce(sink);
    const SystemError error = sink.Finish();
    // A write error outranks the producer's own result. Content buffered before a producer gave up
    // is still written.
    if (error != 0) {
        reason = SystemReason(error);
        return WriteStatus::WriteFailed;
    }
    return produced ? WriteStatus::Written : WriteStatus::Abandoned;
}

// An `expected` of 0 means the size is not known, which turns off both size checks; `bytes` should
// come in empty.
bool ReadBounded(SystemFile file, uint64_t expected, std::string& bytes, std::string& reason,
                 size_t limit) {
    if (expected > 0) bytes.reserve(static_cast<size_t>(expected));
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        if (const SystemError error = ReadSome(file, buffer, sizeof buffer, got)) {
            reason = SystemReason(error);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        // A device, or a file that grows while it is read.
        if (got > limit - bytes.size()) {
            reason = TooLargeReason(limit);
            bytes.clear();
            bytes.shrink_to_fit();
            return false;
        }
        // More than the file held when it was opened: it is being written.
        if (expected > 0 && bytes.size() + got > expected) break;
        // Doubles to keep copying rare, but stops at the limit: with a limit of 100 MB, 64 MB
        // grows to 100, not 128. The parentheses keep the windows.h min and max macros from
        // expanding.
        if (bytes.size() + got > bytes.capacity())
            bytes.reserve((std::min)(limit, (std::max)(bytes.capacity() * 2, bytes.size() + got)));
        bytes.append(buffer, got);
    }
    if (expected > 0 && bytes.size() != expected) {
        reason = ChangedWhileReadReason();
        bytes.clear();
        return false;
    }
    return true;
}

std::string TooLargeReason(size_t limit) {
    // Whole units of 1048576 bytes, rounded down.
    return "too large (limit " + std::to_string(limit >> 20) + " MB)";
}

std::string ChangedWhileReadReason() { return "the file changed while it was read"; }

std::string NotAFileReason(const std::string& what) { return what + ", not a file"; }

std::string JoinPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    const char separator = '\\';
    const bool ends = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
#else
    const char separator = '/';
    const bool ends = !folder.empty() && folder.back() == '/';
#endif
    // A separator here would turn a relative name into a rooted path.
    if (folder.empty()) return name;
    return ends ? folder + name : folder + separator + name;
}

bool PathTaken(const std::string& path) {
    std::error_code ec;
    // Looks at a link itself, so a dangling link still counts as taken.
    const auto status = std::filesystem::symlink_status(std::filesystem::u8path(path), ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

bool IsReservedDeviceName(std::string_view stem) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    const std::string upper = ToUpperAscii(stem);
    for (const char* device : kDevices) {
        if (upper == device) return true;
    }
    // "com1" matches; "COM0" and "COM10" do not.
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace mapweld
