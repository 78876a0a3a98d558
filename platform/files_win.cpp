// File access on Windows: UTF-8 paths opened as wide-character paths, reasons in the system's
// own words (FormatMessageW), converted to UTF-8.
#include <windows.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/wide_win.h"

namespace mapweld {

static_assert(std::is_same_v<SystemFile, HANDLE> && std::is_same_v<SystemError, DWORD>,
              "the file layer's system types are the Windows ones");

std::string SystemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text != nullptr ? text : L"", length);
    LocalFree(text);
    // The system's texts end in a line end, sometimes after a space.
    while (!reason.empty() &&
           (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
        reason.pop_back();
    }
    if (reason.empty()) return "error " + std::to_string(error);
    return WideToUtf8(reason);
}

// Writes every byte; returns 0 or the error.
DWORD WriteAll(HANDLE handle, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(handle, p, chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_DISK_FULL;
        p += written;
        left -= written;
    }
    return 0;
}

DWORD ReadSome(HANDLE handle, char* buffer, size_t size, size_t& got) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!::ReadFile(handle, buffer, chunk, &n, nullptr)) return GetLastError();
    got = n;
    return 0;
}

namespace {

// Closes a handle on every way out.
class Handle {
  public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }
    // Closes now; returns 0 or the error of the close.
    DWORD Close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? 0 : GetLastError();
    }

  private:
    HANDLE m_handle;
};

enum class Kind { Missing, Regular, Folder, Device };

// What a path names now. A path that cannot be looked at counts as missing: creating or
// replacing it then fails with the system's own reason.
Kind KindOf(const std::wstring& path) {
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) return Kind::Missing;
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return Kind::Device;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file.get(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Kind::Folder;
    }
    return Kind::Regular;
}

WriteStatus WriteInPlace(const std::wstring& path, DWORD disposition,
                         const ContentProducer& produce, std::string& reason) {
    Handle out(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Valid()) {
        reason = SystemReason(GetLastError());
        return WriteStatus::OpenFailed;
    }
    WriteStatus status = Produce(out.get(), produce, reason);
    const DWORD closeError = out.Close();
    if (status == WriteStatus::Written && closeError != 0) {
        reason = SystemReason(closeError);
        status = WriteStatus::WriteFailed;
    }
    return status;
}

// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderPart(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// For a symbolic link, the path of the file it leads to, so that the file and not the link is
// replaced; any other path as it is.
std::wstring FollowLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) return path;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return path;
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

// Creates a new, empty file beside `target`; returns its handle and sets `temp` to its path.
HANDLE CreateTempBeside(const std::wstring& target, std::wstring& temp) {
    const std::wstring folder = FolderPart(target);
    const DWORD process = GetCurrentProcessId();
    for (unsigned attempt = 0;; ++attempt) {
        wchar_t name[64];
        swprintf(name, 64, L"~mapweld-%lx-%x.tmp", static_cast<unsigned long>(process),
                 GetTickCount() + attempt);
        temp = folder + name;
        const HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS ||
            attempt == 100) {
            return handle;
        }
    }
}

// Marks an open file to be deleted when its last handle closes, or takes the mark back.
bool SetDeleteOnClose(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool IsInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// An existing file must be open to writing and to being replaced now: a file that another
// program holds open without sharing it for writing and deleting, or a read-only one, is left as
// it is, before anything is created beside it.
bool CanBeReplaced(const std::wstring& target, std::string& reason) {
    // A read-only file is refused as the system refuses to replace it, also where its owner could
    // still open it for writing (root under Wine).
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = SystemReason(ERROR_ACCESS_DENIED);
        return false;
    }
    Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.Valid()) return true;
    reason = SystemReason(GetLastError());
    return false;
}

// Makes a temporary file that holds all its content lasting: on the disk, no longer deleted with
// its handle, closed. Returns 0 or the error; the file is then gone.
DWORD Complete(Handle& out, bool marked, const std::wstring& temp) {
    DWORD error = 0;
    if (!FlushFileBuffers(out.get())) error = GetLastError();
    if (error == 0 && marked && !SetDeleteOnClose(out.get(), false)) error = GetLastError();
    if (error != 0) {
        out.Close();
        if (!marked) DeleteFileW(temp.c_str());
        return error;
    }
    error = out.Close();
    if (error != 0) DeleteFileW(temp.c_str());
    return error;
}

// Gives the new file what the file it replaces had of its own: its attributes (hidden, system,
// ...) and its creation time. Nothing is lost where they cannot be read or set.
void KeepAttributesOf(const std::wstring& replaced, HANDLE file) {
    WIN32_FILE_ATTRIBUTE_DATA old;
    if (!GetFileAttributesExW(replaced.c_str(), GetFileExInfoStandard, &old)) return;
    FILE_BASIC_INFO info{};  // times left at zero stay as they are
    info.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    info.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    info.FileAttributes =
        old.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

// Writes the whole content into a new file beside `target`, whose path is set in `temp`. Until it
// is complete the file is deleted when its handle closes, also when the program is stopped; when
// anything fails it is gone. A file that will replace an existing one takes its attributes.
WriteStatus WriteTemporaryBeside(const std::wstring& target, bool replacing,
                                 const ContentProducer& produce, std::wstring& temp,
                                 std::string& reason) {
    Handle out(CreateTempBeside(target, temp));
    if (!out.Valid()) {
        const DWORD error = GetLastError();
        // The previous file is never written in place: a failure half-way would lose it.
        reason = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT
                     ? "the folder cannot be written (" + SystemReason(error) + ")"
                     : SystemReason(error);
        return WriteStatus::OpenFailed;
    }
    const bool marked = SetDeleteOnClose(out.get(), true);
    const WriteStatus produced = Produce(out.get(), produce, reason);
    if (produced != WriteStatus::Written) {
        out.Close();
        if (!marked) DeleteFileW(temp.c_str());
        return produced;
    }
    if (replacing) KeepAttributesOf(target, out.get());
    const DWORD error = Complete(out, marked, temp);
    if (error == 0) return WriteStatus::Written;
    reason = SystemReason(error);
    return WriteStatus::WriteFailed;
}

// Gives the complete temporary file the target's name, which nothing may hold: the move fails on
// any file that appeared meanwhile, so the test and the creation are one step.
WriteStatus MoveToFreeName(const std::wstring& temp, const std::wstring& target,
                           std::string& reason) {
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return WriteStatus::Written;
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    reason = SystemReason(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || IsInUse(error)
               ? WriteStatus::OpenFailed
               : WriteStatus::WriteFailed;
}

// Puts the complete temporary file in the place of the target in one step, a rename over it: at
// every moment the name holds the previous file or the new one. (ReplaceFileW is no single step
// everywhere: Wine's moves the previous file away first, and a program ended just then loses it.)
WriteStatus ReplaceWith(const std::wstring& temp, const std::wstring& target, std::string& reason) {
    if (MoveFileExW(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return WriteStatus::Written;
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    reason = SystemReason(error);
    return IsInUse(error) ? WriteStatus::OpenFailed : WriteStatus::WriteFailed;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason, size_t limit) {
    bytes.clear();
    // Without backup semantics a folder does not open: the system says access is denied.
    const std::wstring wide = Utf8ToWide(path);
    Handle in(CreateFileW(wide.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.Valid()) {
        reason = SystemReason(GetLastError());
        return false;
    }
    // Only a file on a disk is read: a pipe or a device (CON, COM1) could wait forever for a
    // writer or never end.
    const DWORD type = GetFileType(in.get());
    if (type != FILE_TYPE_DISK) {
        reason = NotAFileReason(type == FILE_TYPE_PIPE ? "a named pipe" : "a device");
        return false;
    }
    BY_HANDLE_FILE_INFORMATION before;
    if (!GetFileInformationByHandle(in.get(), &before)) {
        reason = SystemReason(GetLastError());
        return false;
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    if (size > limit) {
        reason = TooLargeReason(limit);
        return false;
    }
    if (!ReadBounded(in.get(), size, bytes, reason, limit)) return false;
    // A file written again while it was read: another size or time now.
    BY_HANDLE_FILE_INFORMATION after;
    if (!GetFileInformationByHandle(in.get(), &after)) {
        reason = SystemReason(GetLastError());
        bytes.clear();
        return false;
    }
    if (after.nFileSizeHigh != before.nFileSizeHigh || after.nFileSizeLow != before.nFileSizeLow ||
        CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime) != 0) {
        reason = ChangedWhileReadReason();
        bytes.clear();
        return false;
    }
    return true;
}

WriteStatus WriteFile(const std::string& path, const ContentProducer& produce, std::string& reason,
                      IfExists ifExists) {
    const std::wstring given = Utf8ToWide(path);
    if (ifExists == IfExists::Keep &&
        GetFileAttributesW(given.c_str()) != INVALID_FILE_ATTRIBUTES) {
        reason = SystemReason(ERROR_FILE_EXISTS);
        return WriteStatus::OpenFailed;
    }
    const std::wstring target = ifExists == IfExists::Keep ? given : FollowLink(given);
    const Kind kind = KindOf(target);
    if (kind == Kind::Folder) {
        reason = SystemReason(ERROR_ACCESS_DENIED);  // what opening a folder as a file gives
        return WriteStatus::OpenFailed;
    }
    if (kind == Kind::Device) return WriteInPlace(target, OPEN_EXISTING, produce, reason);
    if (kind == Kind::Regular && !CanBeReplaced(target, reason)) return WriteStatus::OpenFailed;

    std::wstring temp;
    const WriteStatus written =
        WriteTemporaryBeside(target, kind == Kind::Regular, produce, temp, reason);
    if (written != WriteStatus::Written) return written;
    if (ifExists == IfExists::Keep) return MoveToFreeName(temp, target, reason);
    return ReplaceWith(temp, target, reason);
}

WriteStatus WriteStandardOutput(const ContentProducer& produce, std::string& reason) {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        reason = SystemReason(ERROR_INVALID_HANDLE);
        return WriteStatus::OpenFailed;
    }
    return Produce(handle, produce, reason);
}

int OwnDescriptorNamed(const std::string&) { return -1; }

// Nothing to remove: the temporary file is deleted with its handle.
void RemovePendingTemporaryFile() {}

}  // namespace mapweld
