#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/files_system.h"

namespace mapweld {

std::string SystemReason(int error) { return std::strerror(error); }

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

int ReadSome(int fd, char* buffer, size_t size, size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor of ours that was made non-blocking: wait for what comes.
            struct pollfd ready = {fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return errno;
    }
}

namespace {

// Closes a descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports the error of the close.
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int m_fd;
};

// A device or a pipe: written as it is, never replaced. A named pipe is written only while a
// program reads it: opening one that nobody reads would wait for a reader forever. The path is
// one whose links are followed already: a link put there since is not followed.
WriteStatus WriteDevice(const std::string& path, const ContentProducer& produce,
                        std::string& reason) {
    Descriptor out(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) {
        reason = errno == ENXIO ? "nobody reads the named pipe (" + SystemReason(errno) + ")"
                                : SystemReason(errno);
        return WriteStatus::OpenFailed;
    }
    // Written as any program writes it, waiting while a pipe is full.
    const int flags = ::fcntl(out.get(), F_GETFL);
    if (flags < 0 || ::fcntl(out.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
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

// One of our own descriptors: written at its position (its end, when it was opened to append),
// and left open.
WriteStatus WriteDescriptor(int fd, const ContentProducer& produce, std::string& reason) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        reason = SystemReason(EBADF);
        return WriteStatus::OpenFailed;
    }
    return Produce(fd, produce, reason);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What ResolveLinks returns for a link it does not follow.
constexpr int kForeignLink = -1;

// Whether the link may be followed. In a folder that everyone may write to and that keeps each
// entry to its owner (sticky, as /tmp), another user could plant a link where we are about to
// write and lead the write to any file we may write: there only a link of our own or of the
// folder's owner is followed, the rule the system applies to the links it follows itself when it
// protects such folders.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
    struct stat folder;
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The file a path names once symbolic links are followed; a dangling link names its target.
// Returns 0, the error (ELOOP for a loop of links), or kForeignLink for a link that MayFollow
// refuses. (The links on the way to a link's folder are the system's to follow, by its rules.)
int ResolveLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return 0;
        }
        if (!MayFollow(current, info)) return kForeignLink;
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) +
                                 1);
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (n < 0) return errno;
        std::string next(target.data(), static_cast<size_t>(n));
        current = (!next.empty() && next[0] == '/') ? next : FolderOf(current) + "/" + next;
    }
    return ELOOP;
}

// ---- the named temporary file, known to the signal handlers -----------------------------------

// Where no unnamed file can be made, the temporary file has a name from the moment it is created;
// while the file is linked under a temporary name before the rename, it has one too. The folder
// and the name are kept where a signal handler can remove them without allocating.
int g_pendingFolder = -1;
char g_pendingName[32];
volatile sig_atomic_t g_pending = 0;

void SetPending(int folder, const char* name) {
    g_pendingFolder = folder;
    std::strncpy(g_pendingName, name, sizeof g_pendingName - 1);
    g_pendingName[sizeof g_pendingName - 1] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pending = 1;
}

void ClearPending() {
    g_pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Holds back the stop signals while a name is made and recorded, so that a handler never sees a
// name that is not yet ours (it could be another program's file) nor misses one that is.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
        sigprocmask(SIG_BLOCK, &stops, &m_previous);
    }
    ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t m_previous;
};

// A short hidden name that no other file in the folder has yet: the name of the destination may
// already be as long as the system allows.
void TemporaryName(char (&name)[32], unsigned attempt) {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long mixed = (static_cast<unsigned long>(now.tv_nsec) * 2654435761u) ^
                                (static_cast<unsigned long>(::getpid()) << 16) ^ attempt;
    std::snprintf(name, sizeof name, ".mapweld-%08lx", mixed & 0xFFFFFFFFul);
}

// The file being written, and how it becomes the destination.
class TemporaryFile {
  public:
    explicit TemporaryFile(int folder) : m_folder(folder) {}
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file with `mode`, which the umask or the folder's default ACL narrow; returns
    // 0 or the error.
    int Create(mode_t mode) {
        // An unnamed file needs /proc to be given a name later (or the privilege to link by
        // descriptor): without either, a named one.
        const int fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_file.reset(fd);
            std::snprintf(m_procPath, sizeof m_procPath, "/proc/self/fd/%d", fd);
            struct stat info;
            if (::stat(m_procPath, &info) == 0 || ::geteuid() == 0) return 0;
            m_file.reset(-1);
        } else if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT ||
                   errno == ENOTDIR || errno == ENOSPC || errno == EDQUOT) {
            return errno;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            TemporaryName(name, attempt);
            const StopSignalsHeld held;
            const int named =
                ::openat(m_folder, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            if (named >= 0) {
                m_file.reset(named);
                std::memcpy(m_name, name, sizeof m_name);
                SetPending(m_folder, m_name);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_file.get(); }

    // Gives the complete file the name `base`, replacing what is there or failing with EEXIST.
    // Returns 0 or the error; the file is closed either way.
    int Commit(const char* base, IfExists ifExists) {
        // A stop waits for the few calls of the commit: a handler then finds no temporary name,
        // or one that is still ours.
        const StopSignalsHeld held;
        int error = 0;
        if (m_name[0] == '\0') {
            if (ifExists == IfExists::Keep) {
                error = LinkUnnamed(base);
            } else {
                // Linked under a temporary name just before the rename: a file cannot be linked
                // over another.
                for (unsigned attempt = 0; attempt < 100; ++attempt) {
                    TemporaryName(m_name, attempt);
                    error = LinkUnnamed(m_name);
                    if (error == 0) SetPending(m_folder, m_name);
                    if (error != EEXIST) break;
                }
                if (error != 0) m_name[0] = '\0';
            }
        }
        if (error == 0 && m_name[0] != '\0') {
            if (ifExists == IfExists::Keep) {
                if (::renameat2(m_folder, m_name, m_folder, base, RENAME_NOREPLACE) == 0) {
                    m_name[0] = '\0';
                } else if (errno == EINVAL || errno == ENOSYS) {
                    // A file system without the no-replace rename: a link fails on any file
                    // just as well.
                    if (::linkat(m_folder, m_name, m_folder, base, 0) != 0) error = errno;
                } else {
                    error = errno;
                }
            } else if (::renameat(m_folder, m_name, m_folder, base) == 0) {
                m_name[0] = '\0';
            } else {
                error = errno;
            }
        }
        Discard();
        return error;
    }

    // Removes what was made, if it has a name.
    void Discard() {
        if (m_name[0] != '\0') ::unlinkat(m_folder, m_name, 0);
        ClearPending();
        m_name[0] = '\0';
        m_file.reset(-1);
    }

  private:
    int LinkUnnamed(const char* name) {
        if (::linkat(AT_FDCWD, m_procPath, m_folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
        const int error = errno;
        if (error != ENOENT) return error;
        // Without /proc, the privilege to link a descriptor does it.
        return ::linkat(m_file.get(), "", m_folder, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
    }

    int m_folder;
    Descriptor m_file;
    char m_procPath[40] = {};
    char m_name[32] = {};  // empty: unnamed, or committed
};

// A value of one extended attribute of the file at `path`, or of the list of their names (an
// empty `name`). Returns 0 or the error.
int ReadAttribute(const char* path, const char* name, std::vector<char>& value) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size =
            *name ? ::lgetxattr(path, name, nullptr, 0) : ::llistxattr(path, nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<size_t>(size));
        if (size == 0) return 0;
        const ssize_t n = *name ? ::lgetxattr(path, name, value.data(), value.size())
                                : ::llistxattr(path, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return 0;
        }
        if (errno != ERANGE) return errno;  // ERANGE: it grew meanwhile
    }
    return ERANGE;
}

// Gives the new file the extended attributes of the file it replaces, its access ACL
// (system.posix_acl_access) among them: without it the group bits of the mode, which hold the
// ACL's mask, would give the file's group what the ACL gave named users. Attributes that cannot
// be read are left, as an owner that cannot be given is; those of the namespaces that only a
// privileged program may set (security., trusted.) are left where the system refuses them. The
// file's capabilities are never taken over, as its set-user-ID bit is not. Returns 0 or the error.
int CopyAttributes(const char* replaced, int fd) {
    std::vector<char> names;
    if (ReadAttribute(replaced, "", names) != 0) return 0;
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = ::strnlen(name, names.size() - at);
        at += length + 1;
        if (std::strcmp(name, "security.capability") == 0) continue;
        if (ReadAttribute(replaced, name, value) != 0) continue;
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) continue;
        const int error = errno;
        const bool privileged =
            std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
        if (privileged && (error == EPERM || error == EACCES || error == ENOTSUP)) continue;
        return error;
    }
    return 0;
}

// The owner, group, mode and extended attributes the new file takes over from the file at
// `replaced`, described by `previous`. A replaced program file does not keep its set-user-ID and
// set-group-ID bits: the new content is not what was trusted with them. Returns 0 or the error.
int TakeOver(int fd, const char* replaced, const struct stat& previous) {
    // Only root, or an owner setting a group of its own, may do this; otherwise the file belongs
    // to whoever writes it, as a newly created one does.
    if (previous.st_uid != ::geteuid() || previous.st_gid != ::getegid()) {
        if (::fchown(fd, previous.st_uid, previous.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), previous.st_gid);
    }
    const mode_t mode = previous.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchmod(fd, mode) != 0) return errno;
    // After the mode: setting the ACL sets the mode's permission bits to match it.
    return CopyAttributes(replaced, fd);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason, size_t limit) {
    bytes.clear();
    // One of our own descriptors (/dev/stdin, a pipe of `<(...)`): read from where it stands,
    // whatever it is, and left open.
    const int own = OwnDescriptorNamed(path);
    if (own >= 0) return ReadBounded(own, 0, bytes, reason, limit);

    // Without waiting: opening a named pipe that nobody writes would wait for a writer forever.
    Descriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
    if (!S_ISREG(info.st_mode)) {
        reason = NotAFileReason(S_ISFIFO(info.st_mode)   ? "a named pipe"
                                : S_ISSOCK(info.st_mode) ? "a socket"
                                                         : "a device");
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        reason = TooLargeReason(limit);
        return false;
    }
    if (!ReadBounded(in.get(), static_cast<uint64_t>(info.st_size), bytes, reason, limit))
        return false;
    // A file cut short and written again while it was read: its size or its time has changed.
    struct stat after;
    if (::fstat(in.get(), &after) != 0) {
        reason = SystemReason(errno);
        bytes.clear();
        return false;
    }
    if (after.st_size != info.st_size || after.st_mtim.tv_sec != info.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != info.st_mtim.tv_nsec) {
        reason = ChangedWhileReadReason();
        bytes.clear();
        return false;
    }
    return true;
}

int OwnDescriptorNamed(const std::string& path) {
    int fd = -1;
    if (path == "/dev/stdin") {
        fd = 0;
    } else if (path == "/dev/stdout") {
        fd = 1;
    } else if (path == "/dev/stderr") {
        fd = 2;
    } else {
        const std::string pid = std::to_string(::getpid());
        std::string number;
        for (const std::string& prefix :
             {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
              std::string("/proc/thread-self/fd/"), "/proc/" + pid + "/fd/"}) {
            if (path.compare(0, prefix.size(), prefix) == 0) {
                number = path.substr(prefix.size());
                break;
            }
        }
        if (number.empty() || number.size() > 9) return -1;
        fd = 0;
        for (char c : number) {
            if (c < '0' || c > '9') return -1;
            fd = fd * 10 + (c - '0');
        }
    }
    return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

WriteStatus WriteFile(const std::string& path, const ContentProducer& produce, std::string& reason,
                      IfExists ifExists) {
    const int own = OwnDescriptorNamed(path);
    if (own >= 0 && ifExists == IfExists::Replace) return WriteDescriptor(own, produce, reason);

    // Links are followed to the file they lead to, which is replaced (a dangling link: to the
    // file it names). Keep follows none: a new file is created at the path itself, even where a
    // dangling link stands, since creating the link's target would not be the one step that
    // sees the link.
    std::string target = path;
    if (ifExists == IfExists::Replace) {
        const int error = ResolveLinks(path, target);
        if (error == kForeignLink) {
            reason =
                "a link that another user made in a folder everyone can write to is not "
                "followed (" +
                SystemReason(EACCES) + ")";
            return WriteStatus::OpenFailed;
        }
        if (error != 0) {
            reason = SystemReason(error);
            return WriteStatus::OpenFailed;
        }
    }
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        reason = SystemReason(errno);  // a loop of links, a path too long, no access
        return WriteStatus::OpenFailed;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        reason = SystemReason(EISDIR);
        return WriteStatus::OpenFailed;
    }
    if (ifExists == IfExists::Keep) {
        struct stat link;
        if (exists || ::lstat(path.c_str(), &link) == 0) {
            reason = SystemReason(EEXIST);
            return WriteStatus::OpenFailed;
        }
    } else if (exists && !S_ISREG(info.st_mode)) {
        return WriteDevice(target, produce, reason);
    } else if (exists && (info.st_mode & 0222) == 0) {
        // A file that its owner made read-only is left as it is, also by root, who could write
        // it all the same, and although replacing it asks only for the folder to be writable.
        reason = SystemReason(EACCES);
        return WriteStatus::OpenFailed;
    }

    // Read access to the folder lets it be synced after the rename; without it the file is
    // still written.
    const std::string folderPath = FolderOf(target);
    const std::string base = BaseOf(target);
    bool syncFolder = true;
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 && errno == EACCES) {
        syncFolder = false;
        folder.reset(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (folder.get() < 0) {
        reason = SystemReason(errno);
        return WriteStatus::OpenFailed;
    }

    // A new file gets the mode any program's new file gets: what the umask, or the folder's
    // default ACL, leave of 0666. One that replaces a file is its writer's alone until it takes
    // over the replaced file's mode.
    TemporaryFile temp(folder.get());
    if (const int error = temp.Create(exists ? 0600 : 0666)) {
        // The previous file is never written in place: a failure half-way would lose it.
        if (error == EACCES || error == EPERM || error == EROFS) {
            reason = "the folder cannot be written (" + SystemReason(error) + ")";
        } else {
            reason = SystemReason(error);
        }
        return WriteStatus::OpenFailed;
    }
    const WriteStatus produced = Produce(temp.fd(), produce, reason);
    if (produced != WriteStatus::Written) return produced;

    int error = exists ? TakeOver(temp.fd(), target.c_str(), info) : 0;
    if (error == 0 && ::fsync(temp.fd()) != 0) error = errno;
    if (error != 0) {
        reason = SystemReason(error);
        return WriteStatus::WriteFailed;
    }
    error = temp.Commit(base.c_str(), ifExists);
    if (error != 0) {
        reason = SystemReason(error);
        return error == EEXIST ? WriteStatus::OpenFailed : WriteStatus::WriteFailed;
    }
    // The rename itself reaches the disk only with the folder.
    if (syncFolder) ::fsync(folder.get());
    return WriteStatus::Written;
}

WriteStatus WriteStandardOutput(const ContentProducer& produce, std::string& reason) {
    return WriteDescriptor(STDOUT_FILENO, produce, reason);
}

void RemovePendingTemporaryFile() {
    if (g_pending) ::unlinkat(g_pendingFolder, g_pendingName, 0);
}

}  // namespace mapweld
