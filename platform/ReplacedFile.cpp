#include "platform/ReplacedFile.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/OsErrors.h"

namespace Platform {

namespace {

using namespace OsError;

// Every other writer holds the lock for one read, change and rename of a small file: well under a
// millisecond, more while a busy disk syncs. A writer that keeps it longer than this is taken to be
// stuck, and this change is given up. The metadata's writer thread waits here, never the step.
constexpr auto LockPatience = std::chrono::seconds(1);

// The writers' lock on path + ".lock", taken with the same lock call that decides who writes a log
// file's header. The lock file is removed by its holder at the end, so a writer that was waiting on
// it finds it without a name and takes the lock on the one that carries the name now.
class WritersLock {
public:
    explicit WritersLock(NativePath path) : path_(std::move(path)) {}
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;
    ~WritersLock() { Release(); }

    [[nodiscard]] int Take() {
        const FileCalls& calls = CurrentFileCalls();
        const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
        for (;;) {
            std::uint64_t length = 0;
            // Not through a link; a file left by a killed writer is taken over.
            int error = calls.openSized(path_, OpenMode::ReadWrite, handle_, length);
            if (error == FileNotFound) error = calls.openSized(path_, OpenMode::CreateNew, handle_, length);
            if (error == NameTaken && std::chrono::steady_clock::now() < giveUp) continue;
            if (error) return error;
            open_ = true;
            error = calls.lock(handle_);
            if (error == 0) {
                std::uint64_t links = 1;
                if ((error = calls.links(handle_, links)) != 0) return error;
                if (links > 0) return 0;
            } else if (error != LockHeld) {
                // A file system without such locks: the replacement by rename still keeps the file whole.
                return 0;
            }
            static_cast<void>(calls.close(handle_));
            open_ = false;
            if (std::chrono::steady_clock::now() >= giveUp) return LockHeld;
            if (error == LockHeld) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

private:
    // Removed while held where the system allows it (POSIX), so that no writer takes a lock on a file
    // that has lost its name; elsewhere after the close, unless another writer has it open by then.
    void Release() noexcept {
        if (!open_) return;
        const FileCalls& calls = CurrentFileCalls();
        const bool removed = calls.unlink(path_) == 0;
        static_cast<void>(calls.close(handle_));
        if (!removed) static_cast<void>(calls.unlink(path_));
        open_ = false;
    }

    NativePath path_;
    FileHandle handle_ = 0;
    bool open_ = false;
};

// The file's bytes into content, or FileNotFound.
[[nodiscard]] int ReadWhole(const FileCalls& calls, const NativePath& path, std::string& content) {
    FileHandle handle = 0;
    std::uint64_t length = 0;
    if (const int error = calls.openSized(path, OpenMode::ReadWrite, handle, length)) return error;
    int error = length > MaxReplacedFileSize ? static_cast<int>(InvalidName) : 0;
    if (!error) {
        content.resize(static_cast<std::size_t>(length));
        std::size_t at = 0;
        while (at < content.size()) {
            std::size_t got = 0;
            if ((error = calls.readAt(handle, at, content.data() + at, content.size() - at, got)) != 0) break;
            if (got == 0) break;
            at += got;
        }
        content.resize(at);
    }
    static_cast<void>(calls.close(handle));
    return error;
}

[[nodiscard]] int WriteNew(const FileCalls& calls, const NativePath& path, const std::string& content) {
    // Whatever a killed writer left at the name goes first (a name, never what a link leads to).
    static_cast<void>(calls.unlink(path));
    FileHandle handle = 0;
    std::uint64_t length = 0;
    if (const int error = calls.openSized(path, OpenMode::CreateNew, handle, length)) return error;
    int error = 0;
    std::size_t at = 0;
    while (!error && at < content.size()) {
        std::size_t written = 0;
        error = calls.write(handle, content.data() + at, content.size() - at, written);
        if (!error && written == 0) error = NoProgress;
        at += written;
    }
    const int closeError = calls.close(handle);
    if (!error) error = closeError;
    if (error) static_cast<void>(calls.unlink(path));
    return error;
}

}  // namespace

int ReplaceFile(std::u16string_view path, const FileChange& change) {
    if (path.find(u'\0') != std::u16string_view::npos) return InvalidName;
    // Each name in its own OS form: on Windows the form depends on the whole path's length.
    const NativePath file = ToNativePath(path);
    std::u16string name(path);
    WritersLock lock(ToNativePath(name + u".lock"));
    const NativePath tempName = ToNativePath(name + u".tmp");
    if (const int error = lock.Take()) return error;

    const FileCalls& calls = CurrentFileCalls();
    std::optional<std::string> current(std::in_place);
    if (const int error = ReadWhole(calls, file, *current)) {
        if (error != FileNotFound) return error;
        current.reset();
    }
    const std::optional<std::string> next = change(current);
    if (!next) return 0;
    if (const int error = WriteNew(calls, tempName, *next)) return error;
    const int error = calls.rename(tempName, file);
    if (error) static_cast<void>(calls.unlink(tempName));
    return error;
}

}  // namespace Platform
