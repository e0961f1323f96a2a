#include "sim/app/RunSummary.h"

#include <fstream>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif

namespace VxHost {

namespace {

struct FileEntry {
    std::filesystem::path path;
    std::uintmax_t size;
    std::uint64_t time;  // the last write, in the system's own unit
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
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || path.extension() != ".csv") continue;
        visit(FileEntry{path, (static_cast<std::uintmax_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                        (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                            found.ftLastWriteTime.dwLowDateTime});
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Hands the file's bytes from offset on to take(buffer, n), a block at a time.
template <class Take>
void ReadFrom(const std::filesystem::path& file, std::uintmax_t offset, Take take) {
    HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
        char buffer[1 << 16];
        DWORD n = 0;
        while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) take(buffer, static_cast<std::size_t>(n));
    }
    CloseHandle(h);
}

#else

template <class Visit>
void ForEachCsv(const std::filesystem::path& folder, Visit visit) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".csv") continue;
        std::error_code sizeError, timeError;
        const auto size = it->file_size(sizeError);
        const auto time = it->last_write_time(timeError);
        if (!sizeError && !timeError)
            visit(FileEntry{it->path(), size, static_cast<std::uint64_t>(time.time_since_epoch().count())});
    }
}

template <class Take>
void ReadFrom(const std::filesystem::path& file, std::uintmax_t offset, Take take) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) take(buffer, static_cast<std::size_t>(in.gcount()));
}

#endif

bool EndsWithLineBreak(const std::filesystem::path& file, std::uintmax_t size) {
    if (size == 0) return true;
    char last = 0;
    ReadFrom(file, size - 1, [&](const char* bytes, std::size_t n) { last = bytes[n - 1]; });
    return last == '\n';
}

}  // namespace

CsvSnapshot CsvSnapshot::Take(const std::filesystem::path& folder) {
    CsvSnapshot snapshot;
    ForEachCsv(folder, [&](const FileEntry& file) {
        snapshot.files_[file.path] = Stamp{file.size, file.time, EndsWithLineBreak(file.path, file.size)};
    });
    return snapshot;
}

std::vector<CsvSnapshot::Changed> CsvSnapshot::ChangedIn(const CsvSnapshot& later) const {
    std::vector<Changed> changed;
    for (const auto& [path, stamp] : later.files_) {
        auto before = files_.find(path);
        if (before == files_.end()) {
            changed.push_back({path, CountLines(path), false});
        } else if (!(before->second == stamp)) {
            // Lines were only added after a whole last line; otherwise (a torn last line cut back,
            // a file cut shorter) what is the run's cannot be told from the old end: all lines count.
            const Stamp& old = before->second;
            const bool onlyAdded = old.endsWithLineBreak && stamp.size >= old.size;
            changed.push_back({path, CountLines(path, onlyAdded ? old.size : 0), onlyAdded});
        }
    }
    return changed;
}

std::int64_t CountLines(const std::filesystem::path& file, std::uintmax_t from) {
    std::int64_t lines = 0;
    char last = '\n';
    ReadFrom(file, from, [&](const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] == '\n') ++lines;
        last = bytes[n - 1];
    });
    return lines + (last != '\n' ? 1 : 0);
}

}  // namespace VxHost
