#include "platform/FileCalls.h"

#include <atomic>

#include "platform/OsErrors.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <cstdio>
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/statvfs.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

namespace Platform {

namespace {

using namespace OsError;

#if defined(_WIN32)

HANDLE AsHandle(FileHandle h) noexcept { return reinterpret_cast<HANDLE>(h); }
int LastError() noexcept { return static_cast<int>(GetLastError()); }

// Names the Win32 layer turns into devices (CON, NUL, COM1, ...), in any folder and with any
// extension. Paths in the \\?\ form keep such names as plain file names.
bool NamesDevice(const NativePath& path) {
    if (path.starts_with(L"\\\\.\\")) return true;
    if (path.starts_with(L"\\\\?\\")) return false;
    std::size_t start = path.find_last_of(L"\\/:");
    start = start == NativePath::npos ? 0 : start + 1;
    std::size_t end = path.find(L'.', start);
    if (end == NativePath::npos) end = path.size();
    while (end > start && path[end - 1] == L' ') --end;
    std::wstring base;
    for (std::size_t i = start; i < end; ++i)
        base += path[i] >= L'a' && path[i] <= L'z' ? static_cast<wchar_t>(path[i] - L'a' + L'A') : path[i];
    static constexpr const wchar_t* Devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : Devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
        ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' || base[3] == L'\u00B3'))
        return true;
    return false;
}

// 0 when the handle is a regular file on disk and no reparse point; with link set, also whether it
// is a symbolic link (then not a file in itself).
[[nodiscard]] int CheckRegularFile(HANDLE h, bool* link) {
    if (GetFileType(h) != FILE_TYPE_DISK) return NotRegularFile;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return LastError();
    if (link) *link = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
    if (link && *link) return 0;
    if (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return NotRegularFile;
    return 0;
}

int SystemOpenSized(const NativePath& path, OpenMode mode, FileHandle& handle, std::uint64_t& length) {
    if (NamesDevice(path)) return InvalidName;
    const DWORD disposition = mode == OpenMode::CreateTruncate ? CREATE_ALWAYS
                              : mode == OpenMode::CreateNew    ? CREATE_NEW
                                                               : OPEN_EXISTING;
    const DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE
                         : mode == OpenMode::Read    ? GENERIC_READ
                                                     : GENERIC_WRITE;
    // Others may read the log while it grows. The link itself is opened first (a new file is thus
    // never created through a link), and only a link to a file is followed.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD ownLink = mode == OpenMode::CreateTruncate ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | ownLink, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    bool link = false;
    int error = CheckRegularFile(h, mode == OpenMode::Append || mode == OpenMode::Read ? &link : nullptr);
    if (!error && link) {
        CloseHandle(h);
        h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return LastError();
        error = CheckRegularFile(h, nullptr);
    }
    if (error) {
        CloseHandle(h);
        return error;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || (mode == OpenMode::Append && !SetFilePointerEx(h, size, nullptr, FILE_BEGIN))) {
        error = LastError();
        CloseHandle(h);
        return error;
    }
    length = static_cast<std::uint64_t>(size.QuadPart);
    handle = reinterpret_cast<FileHandle>(h);
    return 0;
}

int SystemWrite(FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    // At the end of the file as it is at the moment of the write, also when another process has
    // appended since the open.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFFu;
    atEnd.OffsetHigh = 0xFFFFFFFFu;
    DWORD done = 0;
    const BOOL ok = WriteFile(AsHandle(handle), data, chunk, &done, &atEnd);
    written = done;
    return ok ? 0 : LastError();
}

int SystemReadAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD done = 0;
    const BOOL ok = ReadFile(AsHandle(handle), buffer, chunk, &done, &at);
    got = done;
    if (!ok && GetLastError() == ERROR_HANDLE_EOF) return 0;
    return ok ? 0 : LastError();
}

int SystemSize(FileHandle handle, std::uint64_t& length) {
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(AsHandle(handle), &value)) return LastError();
    length = static_cast<std::uint64_t>(value.QuadPart);
    return 0;
}

int SystemTruncate(FileHandle handle, std::uint64_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(AsHandle(handle), position, nullptr, FILE_BEGIN)) return LastError();
    return SetEndOfFile(AsHandle(handle)) ? 0 : LastError();
}

int SystemClose(FileHandle handle) { return CloseHandle(AsHandle(handle)) ? 0 : LastError(); }

bool NamesNothing(DWORD error) noexcept {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_PATHNAME;
}

int SystemStat(const NativePath& path, PathKind& kind) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (!NamesNothing(error)) return static_cast<int>(error);
        kind = PathKind::Missing;
        return 0;
    }
    DWORD attributes = data.dwFileAttributes;
    bool empty = data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: what matters is what it leads to.
        HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (!NamesNothing(error)) return static_cast<int>(error);
            kind = PathKind::Missing;
            return 0;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL ok = GetFileInformationByHandle(h, &info);
        const DWORD error = GetLastError();
        CloseHandle(h);
        if (!ok) return static_cast<int>(error);
        attributes = info.dwFileAttributes;
        empty = info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
    }
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory
           : empty                                ? PathKind::EmptyFile
                                                  : PathKind::File;
    return 0;
}

int SystemMkdir(const NativePath& path) { return CreateDirectoryW(path.c_str(), nullptr) ? 0 : LastError(); }
int SystemUnlink(const NativePath& path) { return DeleteFileW(path.c_str()) ? 0 : LastError(); }

// One byte far beyond any data: the lock then never stands in the way of a write.
int SystemLock(FileHandle handle) {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (LockFileEx(AsHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_IO_PENDING ? LockHeld : static_cast<int>(error);
}

int SystemPosition(FileHandle handle, std::uint64_t& offset) {
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(AsHandle(handle), zero, &at, FILE_CURRENT)) return LastError();
    offset = static_cast<std::uint64_t>(at.QuadPart);
    return 0;
}

int SystemLinks(FileHandle handle, std::uint64_t& count) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(AsHandle(handle), &info)) return LastError();
    count = info.nNumberOfLinks;
    return 0;
}

int SystemSettle(FileHandle) { return ERROR_NOT_SUPPORTED; }

int SystemRename(const NativePath& from, const NativePath& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
}

#else

int OpenFlags(OpenMode mode) noexcept {
    switch (mode) {
        case OpenMode::CreateTruncate: return O_WRONLY | O_CREAT | O_TRUNC;
        case OpenMode::CreateNew: return O_WRONLY | O_CREAT | O_EXCL | O_APPEND;
        case OpenMode::Append: return O_WRONLY | O_APPEND;
        case OpenMode::ReadWrite: return O_RDWR | O_NOFOLLOW;
        case OpenMode::Read: return O_RDONLY;
    }
    return O_RDONLY;
}

#if defined(__linux__) && defined(STATX_TYPE)
// Whether the kernel refused statx without a path (before Linux 6.11), so that "" is given instead.
std::atomic<bool> statxNeedsEmptyPath{false};
#endif

// The type bits of st_mode and the length of what fd opened; 0, or -1 with errno set. Asks for
// nothing else where the system allows: a look at the file's times has the kernel (multigrain
// timestamps) give the next write a fine-grained time, which on a journalling file system costs an
// inode update with every record.
[[nodiscard]] int TypeAndLength(int fd, mode_t& type, std::uint64_t& length) noexcept {
#if defined(__linux__) && defined(STATX_TYPE)
    constexpr unsigned Wanted = STATX_TYPE | STATX_SIZE;
    struct statx sx;  // filled whole by a statx that succeeds
    long result = -1;
    if (!statxNeedsEmptyPath.load(std::memory_order_relaxed)) {
        result = ::syscall(SYS_statx, fd, nullptr, AT_EMPTY_PATH, Wanted, &sx);
        if (result != 0 && errno == EFAULT) statxNeedsEmptyPath.store(true, std::memory_order_relaxed);
    }
    if (result != 0 && statxNeedsEmptyPath.load(std::memory_order_relaxed))
        result = ::syscall(SYS_statx, fd, "", AT_EMPTY_PATH, Wanted, &sx);
    if (result == 0 && (sx.stx_mask & Wanted) == Wanted) {
        type = sx.stx_mode & S_IFMT;
        length = sx.stx_size;
        return 0;
    }
    // Other failures (no statx in the kernel, a filter refusing it) and answers without the type
    // or length leave it to fstat, which gives every failure that matters again.
#endif
    struct stat st{};
    if (::fstat(fd, &st) != 0) return -1;
    type = st.st_mode & S_IFMT;
    length = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int SystemOpenSized(const NativePath& path, OpenMode mode, FileHandle& handle, std::uint64_t& length) {
    // Non-blocking, so that a FIFO without reader fails at once instead of waiting for one; on a
    // regular file the flag changes nothing.
    const std::uint64_t expected = mode == OpenMode::Append ? length : 0;
    int fd;
    do fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    if (expected > 0) {
        // A look at the length alone: the usual record finds the file where its last one left it.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end >= 0 && static_cast<std::uint64_t>(end) == expected) {
            handle = fd;
            return 0;
        }
    }
    mode_t type = 0;
    const int error = TypeAndLength(fd, type, length) != 0 ? errno
                      : S_ISREG(type)                     ? 0
                      : S_ISDIR(type)                     ? EISDIR
                                                          : NotRegularFile;
    if (error) {
        ::close(fd);
        return error;
    }
    handle = fd;
    return 0;
}

// Whether the last read of the process's file-size limit found none. A limit in force is read again
// before every write (a host may lower it at any moment); "none" is kept until a start of logging or
// a write that fails has it read again, so that the usual record makes no call for it.
std::atomic<bool> knownUnlimited{false};

rlim_t FileSizeLimit() noexcept {
    if (knownUnlimited.load(std::memory_order_relaxed)) return RLIM_INFINITY;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return RLIM_INFINITY;
    knownUnlimited.store(limit.rlim_cur == RLIM_INFINITY, std::memory_order_relaxed);
    return limit.rlim_cur;
}

// Why the OS took only part of a write without saying so: the process's file-size limit reached
// (the kernel would answer a second write with SIGXFSZ), or a file system without a free block.
// 0 when neither holds.
[[nodiscard]] int ShortWriteReason(int fd) noexcept {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    const rlim_t limit = FileSizeLimit();
    if (end >= 0 && limit != RLIM_INFINITY && static_cast<rlim_t>(end) >= limit) return EFBIG;
    struct statvfs space{};
    if (::fstatvfs(fd, &space) == 0 && (::geteuid() == 0 ? space.f_bfree : space.f_bavail) == 0) return ENOSPC;
    return 0;
}

// Whether a write at the end of the file would start at or beyond the process's file-size limit,
// which the kernel answers with SIGXFSZ (ending a process that has not ignored it) before EFBIG.
// A file that a whole write filled to just the limit leads there.
bool AtFileSizeLimit(int fd) noexcept {
    const rlim_t limit = FileSizeLimit();
    if (limit == RLIM_INFINITY) return false;
    struct stat st{};
    return ::fstat(fd, &st) == 0 && static_cast<rlim_t>(st.st_size) >= limit;
}

// Writes at the file's end: the handles of the log are opened for appending.
int SystemWrite(FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (size > 0 && AtFileSizeLimit(static_cast<int>(handle))) return EFBIG;
    ssize_t n;
    do n = ::write(static_cast<int>(handle), data, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        ForgetFileSizeLimit();
        written = 0;
        return error;
    }
    written = static_cast<std::size_t>(n);
    if (written == size) return 0;
    ForgetFileSizeLimit();
    return ShortWriteReason(static_cast<int>(handle));
}

int SystemReadAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    ssize_t n;
    do n = ::pread(static_cast<int>(handle), buffer, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    got = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n < 0 ? errno : 0;
}

int SystemSize(FileHandle handle, std::uint64_t& length) {
    struct stat st{};
    if (::fstat(static_cast<int>(handle), &st) != 0) return errno;
    length = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int SystemTruncate(FileHandle handle, std::uint64_t length) {
    return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(length)) == 0 ? 0 : errno;
}

// Not retried on EINTR: the descriptor is gone either way.
int SystemClose(FileHandle handle) { return ::close(static_cast<int>(handle)) == 0 ? 0 : errno; }

int SystemStat(const NativePath& path, PathKind& kind) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return errno;
        kind = PathKind::Missing;
        return 0;
    }
    kind = S_ISDIR(st.st_mode) ? PathKind::Directory : st.st_size == 0 ? PathKind::EmptyFile : PathKind::File;
    return 0;
}

int SystemMkdir(const NativePath& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }
int SystemUnlink(const NativePath& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int SystemLock(FileHandle handle) {
    int result;
    do result = ::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno == EWOULDBLOCK ? LockHeld : errno;
}

int SystemPosition(FileHandle handle, std::uint64_t& offset) {
    const off_t at = ::lseek(static_cast<int>(handle), 0, SEEK_CUR);
    if (at < 0) return errno;
    offset = static_cast<std::uint64_t>(at);
    return 0;
}

int SystemLinks(FileHandle handle, std::uint64_t& count) {
    struct stat st{};
    if (::fstat(static_cast<int>(handle), &st) != 0) return errno;
    count = static_cast<std::uint64_t>(st.st_nlink);
    return 0;
}

int SystemSettle([[maybe_unused]] FileHandle handle) {
#if defined(__linux__)
    // fallocate takes the inode lock that a write holds while it copies. The range at the file's
    // start already holds data, and the length is kept: nothing about the file changes.
    int result;
    do result = ::fallocate(static_cast<int>(handle), FALLOC_FL_KEEP_SIZE, 0, 1);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
#else
    return ENOTSUP;
#endif
}

int SystemRename(const NativePath& from, const NativePath& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

#endif

int SystemOpen(const NativePath& path, OpenMode mode, FileHandle& handle) {
    std::uint64_t length = 0;
    return SystemOpenSized(path, mode, handle, length);
}

constexpr FileCalls System{SystemOpen,  SystemWrite, SystemReadAt, SystemSize,   SystemTruncate,
                           SystemClose, SystemStat,  SystemMkdir,  SystemUnlink, SystemLock,
                           SystemPosition, SystemLinks, SystemOpenSized, SystemSettle, SystemRename};

std::atomic<const FileCalls*> current{&System};

}  // namespace

const FileCalls& SystemFileCalls() noexcept { return System; }

void ForgetFileSizeLimit() noexcept {
#if !defined(_WIN32)
    knownUnlimited.store(false, std::memory_order_relaxed);
#endif
}

const FileCalls& CurrentFileCalls() noexcept { return *current.load(std::memory_order_acquire); }

ScopedFileCalls::ScopedFileCalls(const FileCalls& calls) noexcept
    : calls_(calls), previous_(current.exchange(&calls_, std::memory_order_acq_rel)) {}

ScopedFileCalls::~ScopedFileCalls() { current.store(previous_, std::memory_order_release); }

}  // namespace Platform
