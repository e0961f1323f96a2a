// A small file that is only ever replaced whole: read, changed and put back under a lock that all
// its writers (threads or processes) share, so that none of them loses another's change, and put
// back by renaming a complete copy over it, so that a reader or a writer killed on the way never
// meets half a file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The largest file that is read back for a change; a larger one is left alone.
inline constexpr std::size_t MaxReplacedFileSize = std::size_t{4} << 20;

// What change gets: the file's bytes, or nothing when there is no file of that name. What it gives
// back: the new bytes, or nothing to leave the file as it is.
using FileChange = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;

// Beside the file, two names of its own: path + ".lock" (held while the file is read, changed and
// replaced; removed afterwards) and path + ".tmp" (the new copy until it is renamed over the file).
// Either one left behind by a writer that was killed is taken over by the next writer, never read
// as the file. Only a regular file is read or replaced, never through a link, and nothing waits on
// a FIFO. Returns 0, or the OS error code (OsErrors.h; NotRegularFile for something other than a
// regular file at the name, LockHeld when another writer kept the lock too long). Raises nothing
// except what change raises. Every OS call goes through CurrentFileCalls().
[[nodiscard]] int ReplaceFile(std::u16string_view path, const FileChange& change);

}  // namespace Platform
