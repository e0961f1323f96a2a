// Mending a log file whose last line a dying process left torn.
#pragma once

#include <cstdint>
#include <string_view>

namespace Platform {

// The longest tail that is taken for a torn line: far longer than any record, and a bound on how far
// back the last line break is looked for, so that a large file is never read to its start.
inline constexpr std::uint64_t MaxTornTail = std::uint64_t{1} << 20;

// When the file is one of the log's own (a regular file, not reached through a link, whose first
// line is headerLine, ASCII) and its last byte is not a line break, cuts it back to just after its
// last line break, so that what is appended next starts a line of its own. A process killed while
// the OS was taking a record's one write can leave such a tail: the kernel may stop a write to a
// regular file at a page boundary when a fatal signal arrives. Any other file is left exactly as it
// is, and so is a tail longer than MaxTornTail (no record of the log is that long), and a tail that
// another writer is still appending to (another host logging into the same file).
// Best effort: a file that cannot be opened or read is left as it is (the next write then reports
// what is wrong). Every OS call goes through CurrentFileCalls().
void CutTornLastLine(std::u16string_view path, std::u16string_view headerLine) noexcept;

}  // namespace Platform
