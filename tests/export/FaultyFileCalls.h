// A file-call table for tests that forwards to the system's and lets a test fault one kind of call:
// from its nth call on (or only the nth), or by taking only part of a write.
#pragma once

#include <cstddef>
#include <limits>

#include "platform/FileCalls.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#endif

namespace ExportTests {

// OS error codes the tests inject or expect.
#if defined(_WIN32)
inline constexpr int DiskFull = ERROR_DISK_FULL;
inline constexpr int AccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int IoError = ERROR_WRITE_FAULT;
inline constexpr int FileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int FolderNotFound = ERROR_PATH_NOT_FOUND;
inline constexpr int NoLocks = ERROR_NOT_SUPPORTED;
#else
inline constexpr int DiskFull = ENOSPC;
inline constexpr int AccessDenied = EACCES;
inline constexpr int IoError = EIO;
inline constexpr int FileNotFound = ENOENT;
inline constexpr int FolderNotFound = ENOENT;
inline constexpr int NoLocks = ENOLCK;
#endif

struct FileCallFaults {
    int failWriteAt = 0;  // 1-based write call that fails with writeError; 0: none
    bool writeFailsFromThenOn = false;
    int writeError = 0;
    std::size_t firstWriteTakes = std::numeric_limits<std::size_t>::max();  // bytes the first write takes
    int openError = 0, closeError = 0, statError = 0;
    int appendError = 0;  // fails only the opens of existing files for appending
    int lockError = 0;    // the writers' lock cannot be had
    // Runs before each exclusive creation (as another process would, between the two opens).
    void (*beforeCreate)(const Platform::NativePath& path) = nullptr;
    // Runs before each take of the writers' lock (as another writer would while this one waits).
    void (*beforeLock)() = nullptr;

    int writes = 0, opens = 0, closes = 0, stats = 0, truncates = 0, unlinks = 0, locks = 0;
};

// Installs the faulty table for its lifetime; faults() is the state it reads and counts into.
class ScopedFaultyFileCalls {
public:
    ScopedFaultyFileCalls();
    ~ScopedFaultyFileCalls();
    static FileCallFaults& faults();

private:
    Platform::ScopedFileCalls scope_;
};

}  // namespace ExportTests
