// The export folder, the names of new log files, and what the start of logging learnt about the
// folder, for the records that follow.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace VelomarkPluginMain {

// The road piece of a file name when nobody drives a car on a road.
inline constexpr char16_t NoRoadName[] = u"Road";

// The host's data folder, then "Log", each followed by the separator.
std::u16string ExportFolder(std::u16string dataFolder);

// Makes the export folder with its missing parents, or finds it there. Nothing is raised: the start
// of logging goes on, and the records, which cannot be written without the folder, report the
// folder and the system's reason (LastExportFolder).
void MakeExportFolder(const std::u16string& folder);

// The name of a new log file in the export folder, stamped with the local clock's time now:
// "Log_<yyyymmddhhnnss>_<road>_<driverIndex>_<session>_.csv", each host text fit for a file name
// and the road, then the session, shortened to the file system's limit.
std::u16string LogFileName(std::u16string folder, std::u16string road, std::uint16_t driverIndex, std::u16string session);

// Whether the last start of logging could not make its export folder, which folder and why. Each
// start of logging writes it and every record reads it, so the answer to "could not" stands apart
// from the rest: one load, without the lock.
class ExportFolderState {
public:
    // Whether the last start of logging could not make its export folder: one load, for every record.
    [[nodiscard]] bool Unmade() const noexcept { return unmade_.load(std::memory_order_relaxed); }

    // Notes what a start of logging found: the folder made or already there (error 0), or the
    // folder it could not make and the system's reason.
    void Remember(const std::u16string& folder, int error);

    // Raises std::ios_base::failure naming the export folder that could not be made and the system's
    // reason (with that OS error code), when the file lies in it and it still is not a directory, so
    // that the file cannot be created there. Returns otherwise.
    void RaiseIfUnmade(std::u16string_view fileName);

private:
    std::atomic<bool> unmade_{false};  // error_ != 0, stored last
    std::mutex mutex_;  // guards folder_ and error_
    std::u16string folder_;  // the folder that could not be made; empty when there is none
    int error_ = 0;
};

// The one of the process: the records of every plug-in object check it. Inline in this header, so
// that a record's check is one load of a variable of this library, with no call.
inline ExportFolderState LastExportFolder;

}  // namespace VelomarkPluginMain
