/*
 * Compares two listings of a folder's .csv files and counts the lines that came in between. Take
 * records a stamp per file; ChangedIn, called on the earlier snapshot with the later one, reports
 * the files that are new or differ, in path order. A file deleted in between is not reported.
 */
#include "sim/RunSummary.h"

#include <fstream>

namespace VxHost {

namespace {

// An empty file counts as ending cleanly, as no torn line is in it; one that cannot be read gives
// false.
bool EndsWithLineBreak(const std::filesystem::path& file, std::uintmax_t size) {
    if (size == 0) return true;
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - 1));
    char last = 0;
    return in.get(last) && last == '\n';
}

}  // namespace

CsvSnapshot CsvSnapshot::Take(const std::filesystem::path& folder) {
    CsvSnapshot snapshot;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".csv") continue;
        std::error_code sizeError, timeError;
        const auto size = it->file_size(sizeError);
        const auto time = it->last_write_time(timeError);
        if (!sizeError && !timeError) snapshot.files_[it->path()] = Stamp{size, time, EndsWithLineBreak(it->path(), size)};
    }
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
            // With 100 old bytes ending in a line break and 160 bytes now, counting starts at byte
            // 100.
            const bool onlyAdded = old.endsWithLineBreak && stamp.size >= old.size;
            changed.push_back({path, CountLines(path, onlyAdded ? old.size : 0), onlyAdded});
        }
    }
    return changed;
}

std::int64_t CountLines(const std::filesystem::path& file, std::uintmax_t from) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::int64_t lines = 0;
    char last = '\n';
    char buffer[1 << 16];
    // The last block is usually short: read then fails, yet gcount is above 0 and its bytes still
    // count.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i)
            if (buffer[i] == '\n') ++lines;
        last = buffer[n - 1];
    }
    // last starts as a line break, so an empty range gives 0; "a\nb" gives 2.
    return lines + (last != '\n' ? 1 : 0);
}

}  // namespace VxHost
