// The metadata file beside each log file: the plug-in's identity, the name's pieces as the host gave
// them, and one entry per logging run in the file, its start on UTC, on the local clock and on the
// performance counter, and its stop. An addition to the log: the CSV stays the record of truth, and
// nothing here ever raises or changes what is logged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LogMetadata {

// X.json for the log file X.csv (any other name gets ".json" added).
std::u16string MetadataFileName(std::u16string_view csvPath);

// What the plug-in knows of one logging run when its host calls have succeeded.
struct RunStart {
    std::u16string_view csvPath;
    std::u16string_view road;  // as the host gave it, before it was made fit for a file name
    std::uint16_t driverIndex;
    std::u16string_view session;
    std::int64_t startCounter;  // the performance counter at Time 0
    std::int64_t frequency;
};

// The metadata of the plug-in object's current run: its start is written when the run has started
// and its stop when it stops in order.
class Sidecar {
public:
    // The road the file name was made from (the file naming asks the host for it once).
    void NoteRoad(std::u16string road) noexcept { road_ = std::move(road); }
    const std::u16string& NotedRoad() const noexcept { return road_; }

    // Lists the run in the metadata file of its log file.
    void RunStarted(const RunStart& start) noexcept;
    // Gives the current run, if one was listed and has not stopped, its stop.
    void RunStopped() noexcept;

private:
    struct ListedRun {
        std::u16string metadataPath;
        std::string startUtc;
        std::string monotonicStart;  // its text in the file
        std::int64_t startCounter;
        std::int64_t frequency;
    };
    std::u16string road_;
    std::optional<ListedRun> run_;
};

}  // namespace LogMetadata
