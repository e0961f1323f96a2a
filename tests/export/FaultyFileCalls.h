// A file-call table for tests that forwards to the system's and lets a test fault one kind of call:
// from its nth call on (or only the nth), or by taking only part of a write.
#pragma once

#include <cstddef>
#include <limits>

#include "platform/FileCalls.h"

namespace ExportTests {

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
