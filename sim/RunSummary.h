// What a run left in the data folder's Log folder: the CSV files it made or added to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace VxHost {

class CsvSnapshot {
public:
    // Records size and modification time of every .csv file directly in folder (none if missing).
    static CsvSnapshot Take(const std::filesystem::path& folder);

    struct Changed {
        std::filesystem::path path;
        std::int64_t lines;
    };
    // The files of later that are new or have changed since this snapshot, by name, with their lines.
    std::vector<Changed> ChangedIn(const CsvSnapshot& later) const;

private:
    struct Stamp {
        std::uintmax_t size;
        std::filesystem::file_time_type time;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::map<std::filesystem::path, Stamp> files_;
};

// The number of line breaks in a file, plus one for a last line without its own.
std::int64_t CountLines(const std::filesystem::path& file);

}  // namespace VxHost
