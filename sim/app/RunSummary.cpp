#include "sim/app/RunSummary.h"

#include <cstring>
#include <memory>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace VxHost {

namespace {

// Files are read in blocks this large: a heavy drive's log is hundreds of megabytes, and a block
// that stays in the core's own cache is counted where the system copied it.
constexpr std::size_t BlockSize = std::size_t{1} << 17;

struct FileEntry {
    std::filesystem::path path;
    std::uintmax_t size;
    std::uint64_t time;     // the last write, in the system's own unit
    std::string notAFile;  // "" for a regular file
};

// The files are listed and read through the system's own calls on Windows: this runtime's
// std::filesystem and file streams cannot reach a folder past 260 characters, not even in the
// extended-length form that the plug-in writes through.
#if defined(_WIN32)

template <class Visit>
void ForEachCsv(const std::filesystem::path& folder, Visit visit) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder.wstring() + L"\\*.csv").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // "*.csv" also matches longer extensions through the names' short forms: the extension is
        // checked again, as on POSIX.
        const std::filesystem::path path = folder / found.cFileName;
        if (path.extension() != ".csv" || path.filename() == L"." || path.filename() == L"..") continue;
        visit(FileEntry{path, (static_cast<std::uintmax_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                        (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                            found.ftLastWriteTime.dwLowDateTime,
                        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "a directory" : ""});
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Hands the file's bytes from offset on to take(buffer, n), a block at a time. Returns what stands
// at the name when it is no file on disk ("" otherwise, also when it cannot be opened).
template <class Take>
std::string ReadFrom(const std::filesystem::path& file, std::uintmax_t offset, Take take) {
    HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return "a device";
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
        const auto buffer = std::make_unique<char[]>(BlockSize);
        DWORD n = 0;
        while (ReadFile(h, buffer.get(), static_cast<DWORD>(BlockSize), &n, nullptr) && n > 0)
            take(buffer.get(), static_cast<std::size_t>(n));
    }
    CloseHandle(h);
    return "";
}

#else

// What a file type is, for the summary; "" for a regular file.
const char* NotAFile(mode_t type) noexcept {
    if (S_ISREG(type)) return "";
    if (S_ISFIFO(type)) return "a FIFO";
    if (S_ISDIR(type)) return "a directory";
    if (S_ISSOCK(type)) return "a socket";
    if (S_ISCHR(type) || S_ISBLK(type)) return "a device";
    return "no regular file";
}

template <class Visit>
void ForEachCsv(const std::filesystem::path& folder, Visit visit) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".csv") continue;
        struct stat st{};
        if (::stat(it->path().c_str(), &st) != 0) {
            // A link that leads nowhere; a name removed since the listing is simply gone.
            if (errno == ENOENT && ::lstat(it->path().c_str(), &st) == 0) visit(FileEntry{it->path(), 0, 0, "a link that leads nowhere"});
            continue;
        }
        const std::uint64_t time = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                   static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
        visit(FileEntry{it->path(), static_cast<std::uintmax_t>(st.st_size), time, NotAFile(st.st_mode)});
    }
}

// Hands the file's bytes from offset on to take(buffer, n), a block at a time. The open never
// waits (a FIFO swapped in after the listing opens at once), and only a regular file is read.
// Returns what stands at the name when it is no regular file ("" otherwise, also when it is gone).
template <class Take>
std::string ReadFrom(const std::filesystem::path& file, std::uintmax_t offset, Take take) {
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENXIO ? "a socket or a device" : "";
    struct stat st{};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return known ? NotAFile(st.st_mode) : "";
    }
    const auto buffer = std::make_unique<char[]>(BlockSize);
    off_t at = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get(), BlockSize, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        take(buffer.get(), static_cast<std::size_t>(n));
        at += n;
    }
    ::close(fd);
    return "";
}

#endif

// Whether the file's last byte is a line break; what stands there instead when it is no file.
bool EndsWithLineBreak(const std::filesystem::path& file, std::uintmax_t size, std::string& notAFile) {
    char last = '\n';
    notAFile = ReadFrom(file, size == 0 ? 0 : size - 1, [&](const char* bytes, std::size_t n) { last = bytes[n - 1]; });
    return size == 0 || last == '\n';
}

}  // namespace

CsvSnapshot CsvSnapshot::Take(const std::filesystem::path& folder) {
    CsvSnapshot snapshot;
    ForEachCsv(folder, [&](FileEntry file) {
        bool endsWithLineBreak = true;
        if (file.notAFile.empty()) endsWithLineBreak = EndsWithLineBreak(file.path, file.size, file.notAFile);
        if (!file.notAFile.empty()) file.size = 0, file.time = 0;
        snapshot.files_[file.path] = Stamp{file.size, file.time, endsWithLineBreak, file.notAFile};
    });
    return snapshot;
}

std::vector<CsvSnapshot::Changed> CsvSnapshot::ChangedIn(const CsvSnapshot& later) const {
    std::vector<Changed> changed;
    for (const auto& [path, stamp] : later.files_) {
        auto before = files_.find(path);
        if (before != files_.end() && before->second == stamp) continue;
        if (!stamp.notAFile.empty()) {
            changed.push_back({path, 0, false, stamp.notAFile});
            continue;
        }
        // Lines were only added after a whole last line of a file that was there; otherwise (a
        // torn last line cut back, a file cut shorter, something else at the name before) what is
        // the run's cannot be told from the old end: all lines count.
        const bool onlyAdded = before != files_.end() && before->second.notAFile.empty() &&
                               before->second.endsWithLineBreak && stamp.size >= before->second.size;
        std::string notAFile;
        const auto lines = CountLines(path, onlyAdded ? before->second.size : 0, notAFile);
        changed.push_back({path, lines.value_or(0), onlyAdded && lines, notAFile});
    }
    return changed;
}

std::optional<std::int64_t> CountLines(const std::filesystem::path& file, std::uintmax_t from, std::string& notAFile) {
    std::int64_t lines = 0;
    char last = '\n';
    notAFile = ReadFrom(file, from, [&](const char* bytes, std::size_t n) {
        const char* const end = bytes + n;
        for (const char* at = bytes; (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
             ++at)
            ++lines;
        last = bytes[n - 1];
    });
    if (!notAFile.empty()) return std::nullopt;
    return lines + (last != '\n' ? 1 : 0);
}

}  // namespace VxHost
