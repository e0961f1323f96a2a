#include "platform/TornLine.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace Platform {

namespace {

// Whether the file begins with the header line and its line break.
bool BeginsWith(const FileCalls& calls, FileHandle handle, std::u16string_view headerLine) {
    std::string expected;
    expected.reserve(headerLine.size() + LineBreak.size());
    for (const char16_t c : headerLine) {
        if (c >= 0x80) return false;
        expected += static_cast<char>(c);
    }
    expected += LineBreak;
    std::string start(expected.size(), '\0');
    std::size_t got = 0;
    return calls.readAt(handle, 0, start.data(), start.size(), got) == 0 && got == start.size() && start == expected;
}

enum class Search { Found, None, Failed };

// Offset just after the last '\n' in [from, end).
Search EndOfLastLine(const FileCalls& calls, FileHandle handle, std::uint64_t from, std::uint64_t end,
                   std::uint64_t& cut) {
    char chunk[4096];
    while (end > from) {
        const std::uint64_t start = end - from > sizeof chunk ? end - sizeof chunk : from;
        const auto size = static_cast<std::size_t>(end - start);
        std::size_t got = 0;
        if (calls.readAt(handle, start, chunk, size, got) != 0 || got != size) return Search::Failed;
        for (std::size_t i = size; i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                cut = start + i;
                return Search::Found;
            }
        }
        end = start;
    }
    return Search::None;
}

// Whether the file still ends at length once every write under way on it has ended. Another host
// logging into the same file shows its record as a tail without a line break while the OS copies it
// (the kernel makes an append's first page visible before its last); its write only lengthens the
// file. Where the system cannot wait for writes, looks over about 20 ms stand in: copying a record
// takes microseconds.
bool StillEndsAt(const FileCalls& calls, FileHandle handle, std::uint64_t length) {
    const auto endsAt = [&] {
        std::uint64_t now = 0;
        return calls.size(handle, now) == 0 && now == length;
    };
    if (calls.settle(handle) == 0) return endsAt();
    using namespace std::chrono_literals;
    for (const auto pause : {1ms, 4ms, 16ms}) {
        std::this_thread::sleep_for(pause);
        if (!endsAt()) return false;
    }
    return true;
}

}  // namespace

void CutTornLastLine(std::u16string_view path, std::u16string_view headerLine) noexcept {
    try {
        const NativePath native = ToNativePath(path);
        const FileCalls& calls = CurrentFileCalls();
        // Opened only as a regular file and not through a link: a link may lead to anyone's file.
        FileHandle handle = 0;
        if (calls.open(native, OpenMode::ReadWrite, handle) != 0) return;
        std::uint64_t length = 0;
        char last = '\n';
        std::size_t got = 0;
        if (calls.size(handle, length) == 0 && length > 0 && calls.readAt(handle, length - 1, &last, 1, got) == 0 &&
            got == 1 && last != '\n' && BeginsWith(calls, handle, headerLine)) {
            // The header's own line break is the earliest a cut can go to.
            const std::uint64_t headerEnd = headerLine.size() + LineBreak.size();
            const std::uint64_t from = length - 1 - headerEnd > MaxTornTail ? length - 1 - MaxTornTail : headerEnd;
            std::uint64_t cut = headerEnd;
            const Search found = EndOfLastLine(calls, handle, from, length - 1, cut);
            if ((found == Search::Found || (found == Search::None && from == headerEnd)) &&
                StillEndsAt(calls, handle, length))
                static_cast<void>(calls.truncate(handle, cut));  // best effort, as the whole mending
        }
        static_cast<void>(calls.close(handle));  // a close that fails undoes no cut
    } catch (...) {
        // Converting the name can only fail for want of memory; the next write reports what is wrong.
    }
}

}  // namespace Platform
