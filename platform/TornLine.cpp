#include "TornLine.h"

#include <algorithm>
#include <cstdint>

#include "FileCalls.h"
#include "FileSystem.h"

namespace Platform {

namespace {

// Offset just after the last '\n' before end, or 0 when there is none; false when reading fails.
bool EndOfLastLine(const FileCalls& calls, FileHandle handle, std::uint64_t end, std::uint64_t& cut) {
    char chunk[4096];
    while (end > 0) {
        const std::uint64_t from = end > sizeof chunk ? end - sizeof chunk : 0;
        const auto size = static_cast<std::size_t>(end - from);
        std::size_t got = 0;
        if (calls.readAt(handle, from, chunk, size, got) != 0 || got != size) return false;
        for (std::size_t i = size; i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                cut = from + i;
                return true;
            }
        }
        end = from;
    }
    cut = 0;
    return true;
}

}  // namespace

void CutTornLastLine(std::u16string_view path) noexcept {
    try {
        const NativePath native = ToNativePath(path);
        const FileCalls& calls = CurrentFileCalls();
        PathKind kind = PathKind::Missing;
        if (calls.stat(native, kind) != 0 || kind != PathKind::File) return;

        FileHandle handle = 0;
        if (calls.open(native, OpenMode::ReadWrite, handle) != 0) return;
        std::uint64_t length = 0;
        char last = '\n';
        std::size_t got = 0;
        if (calls.size(handle, length) == 0 && length > 0 && calls.readAt(handle, length - 1, &last, 1, got) == 0 &&
            got == 1 && last != '\n') {
            std::uint64_t cut = 0;
            if (EndOfLastLine(calls, handle, length - 1, cut)) calls.truncate(handle, cut);
        }
        calls.close(handle);
    } catch (...) {
        // Converting the name can only fail for want of memory; the next write reports what is wrong.
    }
}

}  // namespace Platform
