// What the start of logging learnt about the export folder, for the records that follow.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace VelomarkPluginMain {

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
