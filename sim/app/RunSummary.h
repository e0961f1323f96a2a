// What a run left in the data folder's Log folder: the CSV files it made or added to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VxHost {

class CsvSnapshot {
public:
    // Records size, modification time and the last byte of every regular .csv file directly in
    // folder (none if missing), and what else stands at a .csv name there (a FIFO, a directory, ...).
    // Nothing is opened but regular files, and those without waiting: a FIFO swapped in at a name
    // is never waited on.
    static CsvSnapshot Take(const std::filesystem::path& folder);

    struct Changed {
        std::filesystem::path path;
        std::int64_t lines;
        bool added;  // the file was there before and lines are the ones added to it
        // What stands at the name when it is no regular file ("a FIFO"); its lines are not counted.
        std::string notAFile;
    };
    // The files of later that are new or have changed since this snapshot, by name. A new file's
    // lines are all of its lines; a file that was there gets the lines after its old end, read from
    // there on, so that adding to a large file costs no more than writing a new one. What is no
    // regular file is listed when it is new at its name.
    std::vector<Changed> ChangedIn(const CsvSnapshot& later) const;

private:
    struct Stamp {
        std::uintmax_t size;
        std::uint64_t time;  // the last write, in the system's own unit
        bool endsWithLineBreak;  // an empty file counts as ending with one
        std::string notAFile;    // "" for a regular file
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::map<std::filesystem::path, Stamp> files_;
};

// The number of line breaks in a file from byte offset from on, plus one for a last line without
// its own (when there is anything from there on). A name that holds no regular file when it is
// opened gives no count and, in notAFile, what stands there instead.
std::optional<std::int64_t> CountLines(const std::filesystem::path& file, std::uintmax_t from, std::string& notAFile);

}  // namespace VxHost
