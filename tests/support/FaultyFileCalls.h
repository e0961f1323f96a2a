// A file-call table for tests: it forwards every call to the system's, counts them, and fails the
// ones a test asks for, in either of two ways.
//
// By kind: from the nth write on (or only the nth), every open, close or existence test, the opens
// for appending, the writers' lock, or by letting the first write take only part of its bytes; a test
// sets the fields of faults() and reads the counts there.
//
//   TestHost::ScopedFaultyFileCalls faulty;
//   TestHost::ScopedFaultyFileCalls::faults().statError = Platform::OsError::AccessDenied;
//
// By place: the nth operation of any kind (counted from Arm) fails once, or from then on, or by
// letting the OS take only part of a write (the sweeps over every operation of a record).
//
//   TestHost::ScopedFaultyFileCalls faults;
//   faults.Arm(3, TestHost::FaultMode::Once, ENOSPC);
//   ... code that uses Platform's files ...
//   faults.Hit();          // whether the 3rd operation happened (and so failed)
//   faults.Operations();   // how many operations there were since Arm
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/FileCalls.h"

namespace TestHost {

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

enum class FaultMode {
    Once,        // the Nth operation fails and takes nothing; the ones after it work
    FromThenOn,  // the Nth and every later operation fail and take nothing
    // A write that is the Nth operation writes half its bytes and reports the error (as a write
    // that fails after the device took part of it); the Nth operation of another kind fails once.
    PartialWrite,
    // A write that is the Nth operation writes half its bytes and reports success (an OS that stops
    // short without saying why), and every later write fails: a disk that fills up in the middle of
    // a write. Other operations (shrinking the file included) keep working. The Nth operation of
    // another kind fails once.
    ShortWriteThenFull,
};

const char* Name(FaultMode mode);

// Installs the faulty table for its lifetime (one at a time; not for use from several threads).
class ScopedFaultyFileCalls {
public:
    ScopedFaultyFileCalls();
    ~ScopedFaultyFileCalls();
    ScopedFaultyFileCalls(const ScopedFaultyFileCalls&) = delete;
    ScopedFaultyFileCalls& operator=(const ScopedFaultyFileCalls&) = delete;

    // The faults by kind, and the counts of the calls of each kind.
    static FileCallFaults& faults();

    // Starts counting operations from zero; the nth operation from now (1-based) faults with error.
    // The writers' lock is not an operation here: a writer that cannot have it goes on without it,
    // so its failure raises nothing (its own tests fail it by kind), and counting it would end a
    // sweep of the operations early.
    void Arm(int nth, FaultMode mode, int error);
    // No more faults by place; counting goes on.
    void Disarm();

    int Operations() const;
    bool Hit() const;
    // The operations since Arm, by name ("stat", "open", "write", ...), for messages.
    const std::vector<std::string>& Log() const;

private:
    Platform::ScopedFileCalls scope_;
};

}  // namespace TestHost
