// The least a file closed after every line costs, as a whole program: COUNT times one open for
// appending, one write of a line of LENGTH bytes and one close, through the system's own calls.
// The baseline of bench/heavy_traffic.sh and bench/heavy_traffic_windows.sh.
//   open_write_close COUNT LENGTH FILE
#include <cstdio>
#include <optional>
#include <string>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "bench/LineRunArguments.h"
#if defined(_WIN32)
#  include "platform/FileSystem.h"
#  include "platform/Utf.h"
#endif

namespace {

#if defined(_WIN32)
using Path = Platform::NativePath;
Path PathArgument(const char* text) { return Platform::ToNativePath(Platform::FromUtf8(text)); }

// Creates the file or empties an existing one. AppendLine opens with OPEN_EXISTING, so this has to
// succeed first.
bool Create(const Path& path) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}
bool AppendLine(const Path& path, const std::string& line) {
    // FILE_APPEND_DATA without the general write right puts each write at the end of the file, so
    // no seek is needed.
    const HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure. The cast loses nothing, since the length was parsed as a
    // long, which has 32 bits on Windows.
    const bool wrote = WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                       written == line.size();
    // The close stands first so that it runs even after a failed write; the other way round, &&
    // would skip it and leak the handle.
    return CloseHandle(h) && wrote;
}
#else
using Path = std::string;
Path PathArgument(const char* text) { return text; }

bool Create(const Path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd >= 0 && ::close(fd) == 0;
}
bool AppendLine(const Path& path, const std::string& line) {
    // Without O_CREAT a file that has vanished is an error, not silently made anew.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    // Casting the size to ssize_t keeps the comparison signed, so a result of -1 stays a plain
    // mismatch.
    const bool wrote = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return ::close(fd) == 0 && wrote;
}
#endif

}  // namespace

// Exits with 2 for bad arguments, 1 for a failed file call and 0 otherwise. A COUNT of 0 just
// leaves an empty file.
int main(int argc, char** argv) {
    const std::optional<Bench::LineRun> run = Bench::ReadLineRun(argc, argv, "open_write_close");
    if (!run) return 2;
    const Path path = PathArgument(run->file);
    if (!Create(path)) {
        std::fprintf(stderr, "open_write_close: cannot create %s\n", run->file);
        return 1;
    }
    for (long i = 0; i < run->count; ++i) {
        if (!AppendLine(path, run->line)) {
            std::fprintf(stderr, "open_write_close: failed at line %ld\n", i);
            return 1;
        }
    }
    return 0;
}
