// The metadata file beside each log file: the plug-in's identity, the name's pieces as the host gave
// them, and one entry per logging run that wrote into the file, its start on UTC, on the local clock
// and on the performance counter, why it started, and its stop and why. An addition to the log: the
// CSV stays the record of truth, and nothing here ever raises or changes what is logged.
//
// The file is written off the step thread: a start, the run's first record and a stop each hand the
// writer (export/MetadataWriter.h) what it needs, and the writer replaces the file within
// milliseconds. A run is listed once its first record is in the CSV, so that a run that wrote
// nothing is never listed and no metadata file stands without its log.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/MetadataWriter.h"

namespace LogMetadata {

// X.json for the log file X.csv (any other name gets ".json" added).
std::u16string MetadataFileName(std::u16string_view csvPath);

// The local clock's reading of the UTC instant with its offset ("2025-03-14T10:15:02.123456+01:00"),
// naming the same instant. An offset with seconds (a zone's historical local mean time) is rounded to
// the nearest minute, as the form has minutes only, and the reading given for that offset.
std::string LocalTimeText(std::int64_t utcMicroseconds);

// Why a run started or stopped, as far as the plug-in knows it. None: not known (no member written).
struct RunCause {
    enum class Kind { None, WaypointCommand, ScenarioEvent, EndOfDriving, ScenarioStopped, Unload, StartWhileLogging };
    Kind kind = Kind::None;
    // The waypoint command's or the scenario event entry's name, as the host gave it: one of the
    // plug-in's own names, which it compared equal to, of static storage.
    std::u16string_view text;
};

// The plug-in's identity, written into every metadata file it starts; texts of static storage.
struct PluginIdentity {
    std::u16string_view title, version, vendor;
};

// What the plug-in knows of one logging run when its host calls have succeeded.
struct RunStart {
    std::u16string_view csvPath;
    std::u16string_view road;  // as the host gave it, before it was made fit for a file name
    std::uint16_t driverIndex;
    std::u16string_view session;
    std::int64_t startCounter;  // the performance counter at Time 0
    std::int64_t frequency;
    const RunCause& cause;
};

// The metadata of the plug-in object's runs. RunStarted and RunStopped come from the thread that
// switches logging; RecordWritten from whichever thread wrote a record.
class Sidecar {
public:
    explicit Sidecar(const PluginIdentity& identity);
    Sidecar(const Sidecar&) = delete;
    Sidecar& operator=(const Sidecar&) = delete;
    // Everything handed to the writer reaches the file first.
    ~Sidecar();

    // Notes the run's start; it is listed in the metadata file of its log file at its first record.
    void RunStarted(const RunStart& start) noexcept;
    // After each record that reached the CSV: the first of a run lists it.
    void RecordWritten() noexcept {
        if (awaitingRecord_.load(std::memory_order_relaxed)) [[unlikely]]
            FirstRecordWritten();
    }
    // Gives the current run its stop, once it is listed.
    void RunStopped(const RunCause& cause) noexcept;

    // Whether runs are written at all (on unless turned off, as the benchmarks do for a baseline).
    void Enable(bool on) noexcept { enabled_ = on; }
    // Waits until what was handed so far is in the file (the tests read it right after a stop).
    void Settle() noexcept { writer_.Settle(); }

private:
    void FirstRecordWritten() noexcept;

    // What the writer's jobs know of the runs, theirs alone (export/LogMetadata.cpp).
    struct Runs;

    PluginIdentity identity_;
    bool enabled_ = true;
    bool running_ = false;  // a run has started and not stopped (the switching thread's own)
    std::uint64_t runNumber_ = 0;
    std::atomic<bool> awaitingRecord_{false};
    std::atomic<std::uint64_t> awaitedRun_{0};
    std::unique_ptr<Runs> runs_;
    // Last, so that it finishes its jobs before anything above goes.
    Writer writer_;
};

}  // namespace LogMetadata
