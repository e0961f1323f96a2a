// Mending a log file whose last line a dying process left torn.
#pragma once

#include <string_view>

namespace Platform {

// When the file exists and its last byte is not a line break, cuts it back to just after its last
// line break (to nothing when it has none), so that what is appended next starts a line of its
// own. A process killed while the OS was taking a record's one write can leave such a tail: the
// kernel may stop a write to a regular file at a page boundary when a fatal signal arrives.
// Best effort: a file that cannot be opened or read is left as it is (the next write then reports
// what is wrong). Every OS call goes through CurrentFileCalls().
void CutTornLastLine(std::u16string_view path) noexcept;

}  // namespace Platform
