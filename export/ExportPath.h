// What the start of logging learnt about the export folder, for the records that follow.
#pragma once

#include <atomic>
#include <string_view>

namespace VelomarkPluginMain {

namespace ExportFolderState {
inline std::atomic<bool> unmade{false};  // the last start of logging could not make its export folder
}

// Whether the last start of logging could not make its export folder: one load, for every record.
[[nodiscard]] inline bool ExportFolderUnmade() noexcept { return ExportFolderState::unmade.load(std::memory_order_relaxed); }

// Raises std::ios_base::failure naming the export folder that could not be made and the system's
// reason (with that OS error code), when the file lies in it and it still is not a directory, so
// that the file cannot be created there. Returns otherwise.
void RaiseIfExportFolderUnmade(std::u16string_view fileName);

}  // namespace VelomarkPluginMain
