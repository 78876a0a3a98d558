#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace mapweld {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Closes a descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the error of the close.
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int m_fd;
};

// Writes every byte; returns 0 or the error.
int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// Collects small writes into large ones; remembers the first error and writes nothing after it.
class DescriptorSink final : public ByteSink {
  public:
    explicit DescriptorSink(int fd) : m_fd(fd) { m_buffer.reserve(kBufferSize); }
    bool Write(std::string_view bytes) override {
        if (m_error != 0) return false;
        if (m_buffer.size() + bytes.size() <= kBufferSize) {
            m_buffer.append(bytes);
            return true;
        }
        if (!Flush()) return false;
        if (bytes.size() >= kBufferSize) {
            m_error = WriteAll(m_fd, bytes);
        } else {
            m_buffer.append(bytes);
        }
        return m_error == 0;
    }
    // Writes what is buffered; returns 0 or the first error.
    int Finish() {
        Flush();
        return m_error;
    }

  private:
    static constexpr size_t kBufferSize = size_t(1) << 16;
    bool Flush() {
        if (m_error == 0 && !m_buffer.empty()) m_error = WriteAll(m_fd, m_buffer);
        m_buffer.clear();
        return m_error == 0;
    }
    int m_fd;
    std::string m_buffer;
    int m_error = 0;
};

// Produces the content into `fd`. Returns the status and sets `reason` on failure.
WriteStatus Produce(int fd, const ContentProducer& produce, std::string& reason) {
    DescriptorSink sink(fd);
    const bool produced = produce(sink);
    const int error = sink.Finish();
    if (error != 0) {
        reason = SystemReason(error);
        return WriteStatus::WriteFailed;
    }
    return produced ? WriteStatus::Written : WriteStatus::Abandoned;
}

WriteStatus WriteInPlace(const std::string& path, const ContentProducer& produce,
                         std::string& reason) {
    Descriptor out(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.get() < 0) {
        reason = SystemReason(errno);
        return WriteStatus::OpenFailed;
    }
    WriteStatus status = Produce(out.get(), produce, reason);
    const int closeError = out.Close();
    if (status == WriteStatus::Written && closeError != 0) {
        reason = SystemReason(closeError);
        status = WriteStatus::WriteFailed;
    }
    return status;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a path names once symbolic links are followed; a dangling link names its target.
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) +
                                 1);
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (n < 0) return current;
        std::string next(target.data(), static_cast<size_t>(n));
        current = (!next.empty() && next[0] == '/') ? next : FolderOf(current) + "/" + next;
    }
    return current;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
    bytes.clear();
    Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        reason = SystemReason(errno);
        return false;
    }
    struct stat info;
    if (::fstat(in.get(), &info) != 0) {
        reason = SystemReason(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = SystemReason(EISDIR);
        return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = SystemReason(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

WriteStatus WriteFileReplacing(const std::string& path, const ContentProducer& produce,
                               std::string& reason) {
    const std::string target = ResolveLinks(path);
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        reason = SystemReason(EISDIR);
        return WriteStatus::OpenFailed;
    }
    if (exists && !S_ISREG(info.st_mode)) return WriteInPlace(target, produce, reason);

    // A temporary file beside the destination, renamed over it once every byte is on disk.
    const std::string folder = FolderOf(target);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "/." + base + ".XXXXXX";
    Descriptor out(::mkstemp(temp.data()));
    if (out.get() < 0) {
        const int error = errno;
        // A writable file in a folder where nothing can be created is still written, in place.
        if (exists && (error == EACCES || error == EPERM || error == EROFS) &&
            ::access(target.c_str(), W_OK) == 0) {
            return WriteInPlace(target, produce, reason);
        }
        reason = SystemReason(error);
        return WriteStatus::OpenFailed;
    }
    // The new file gets the old file's permissions, or those a newly created file would get.
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const WriteStatus produced = Produce(out.get(), produce, reason);
    if (produced != WriteStatus::Written) {
        ::unlink(temp.c_str());
        return produced;
    }
    int error = 0;
    if (::fchmod(out.get(), mode) != 0) error = errno;
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    const int closeError = out.Close();
    if (error == 0) error = closeError;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        reason = SystemReason(error);
        return WriteStatus::WriteFailed;
    }
    return WriteStatus::Written;
}

std::string ExecutableFolder() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return ".";
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            const size_t slash = path.rfind('/');
            return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace mapweld
