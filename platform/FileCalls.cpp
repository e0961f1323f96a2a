#include "FileCalls.h"

#include <atomic>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace Platform {

namespace {

#if defined(_WIN32)

HANDLE AsHandle(FileHandle h) noexcept { return reinterpret_cast<HANDLE>(h); }
int LastError() noexcept { return static_cast<int>(GetLastError()); }

int SystemOpen(const NativePath& path, OpenMode mode, FileHandle& handle) {
    const DWORD disposition = mode == OpenMode::CreateTruncate ? CREATE_ALWAYS : OPEN_EXISTING;
    const DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    // Others may read the log while it grows.
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    if (mode == OpenMode::Append) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
            const int error = LastError();
            CloseHandle(h);
            return error;
        }
    }
    handle = reinterpret_cast<FileHandle>(h);
    return 0;
}

int SystemWrite(FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD done = 0;
    const BOOL ok = WriteFile(AsHandle(handle), data, chunk, &done, nullptr);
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

#else

int SystemOpen(const NativePath& path, OpenMode mode, FileHandle& handle) {
    const int flags = O_CLOEXEC | (mode == OpenMode::CreateTruncate ? O_WRONLY | O_CREAT | O_TRUNC
                                   : mode == OpenMode::Append       ? O_WRONLY | O_APPEND
                                                                    : O_RDWR);
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int SystemWrite(FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    ssize_t n;
    do n = ::write(static_cast<int>(handle), data, size);
    while (n < 0 && errno == EINTR);
    written = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n < 0 ? errno : 0;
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

#endif

constexpr FileCalls System{SystemOpen,  SystemWrite, SystemReadAt, SystemSize, SystemTruncate,
                           SystemClose, SystemStat,  SystemMkdir,  SystemUnlink};

std::atomic<const FileCalls*> current{&System};

}  // namespace

const FileCalls& SystemFileCalls() noexcept { return System; }

const FileCalls& CurrentFileCalls() noexcept { return *current.load(std::memory_order_acquire); }

ScopedFileCalls::ScopedFileCalls(const FileCalls& calls) noexcept
    : calls_(calls), previous_(current.exchange(&calls_, std::memory_order_acq_rel)) {}

ScopedFileCalls::~ScopedFileCalls() { current.store(previous_, std::memory_order_release); }

}  // namespace Platform
