// A file-call table that counts every operating-system file operation (of any kind) and fails the
// Nth: once, or from then on, or by letting the OS take only part of a write.
//
//   Reliability::ScopedOsFaults faults;
//   faults.Arm(3, Reliability::FaultMode::Once, ENOSPC);
//   ... code that uses Platform's files ...
//   faults.Hit();          // whether the 3rd operation happened (and so failed)
//   faults.Operations();   // how many operations there were since Arm
#pragma once

#include <string>
#include <vector>

#include "platform/FileCalls.h"

namespace Reliability {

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

// Installs the counting table for its lifetime (one at a time; not for use from several threads).
class ScopedOsFaults {
public:
    ScopedOsFaults();
    ~ScopedOsFaults();
    ScopedOsFaults(const ScopedOsFaults&) = delete;
    ScopedOsFaults& operator=(const ScopedOsFaults&) = delete;

    // Starts counting from zero; the nth operation from now (1-based) faults with error.
    void Arm(int nth, FaultMode mode, int error);
    // No more faults; counting goes on.
    void Disarm();

    int Operations() const;
    bool Hit() const;
    // The operations since Arm, by name ("stat", "open", "write", ...), for messages.
    const std::vector<std::string>& Log() const;

private:
    Platform::ScopedFileCalls scope_;
};

}  // namespace Reliability
