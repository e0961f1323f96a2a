/*
 * Puts a layer over the system's file calls that counts them and makes chosen ones fail. Faulty
 * copies the system's table and replaces entries in it; a new entry asks FailsHere, which counts
 * the operation for the faults by place, then looks at its fault by kind if it has one, and
 * otherwise forwards. The state lives in two file-scope objects, which the constructor and the
 * destructor reset, so two tables at once would share it.
 */
#include "tests/support/FaultyFileCalls.h"

#include <cerrno>

namespace TestHost {

namespace {

// The faults by place and what they counted since Arm.
struct Placed {
    int nth = 0;  // 0: no fault armed
    FaultMode mode = FaultMode::Once;
    int error = 0;
    int operations = 0;
    bool hit = false;
    bool diskFull = false;  // ShortWriteThenFull after its short write
    std::vector<std::string> log;
};

FileCallFaults byKind;
Placed placed;

const Platform::FileCalls& System() { return Platform::SystemFileCalls(); }

// Counts one operation; true when it is to fail entirely.
bool FailsHere(const char* name) {
    // Counted with no fault armed too, so a run without faults tells how many places a sweep has
    // to try.
    const int call = ++placed.operations;
    placed.log.emplace_back(name);
    if (placed.nth == 0) return false;
    if (call == placed.nth) {
        placed.hit = true;
        return true;
    }
    // Once and the two modes for partial writes fail only the nth operation here, so later ones
    // pass this test.
    return placed.mode == FaultMode::FromThenOn && call > placed.nth;
}

bool TakesPart(FaultMode mode) { return mode == FaultMode::PartialWrite || mode == FaultMode::ShortWriteThenFull; }

int OpenSized(const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle,
              std::uint64_t& length) {
    ++byKind.opens;
    if (FailsHere("open")) return placed.error;
    if (byKind.openError) return byKind.openError;
    if (byKind.appendError && mode == Platform::OpenMode::Append) return byKind.appendError;
    // Run just before the real creation, so a file it makes at path is already there when
    // CreateNew looks.
    if (byKind.beforeCreate && mode == Platform::OpenMode::CreateNew) byKind.beforeCreate(path);
    return System().openSized(path, mode, handle, length);
}

int Write(Platform::FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    const int call = ++byKind.writes;
    // Only looked at, not counted yet: FailsHere below counts the write, and counting it here as
    // well would shift the later places by one.
    const int operation = placed.operations + 1;
    // A write of one byte has no half to take, so it goes on to FailsHere and fails whole; of 9
    // bytes, 4 are passed on.
    if (placed.nth != 0 && operation == placed.nth && TakesPart(placed.mode) && size >= 2) {
        ++placed.operations;
        placed.log.emplace_back("write (part)");
        placed.hit = true;
        const int error = System().write(handle, data, size / 2, written);
        if (error) return error;
        if (placed.mode == FaultMode::ShortWriteThenFull) {
            // The caller gets success with written below size, and has to notice the short write
            // by that count.
            placed.diskFull = true;
            return 0;
        }
        return placed.error;
    }
    if (placed.diskFull && placed.nth != 0) {
        ++placed.operations;
        placed.log.emplace_back("write (disk full)");
        written = 0;
        return ENOSPC;
    }
    if (FailsHere("write")) {
        written = 0;
        return placed.error;
    }
    // With failWriteAt 3 the third write fails, and the fourth and later ones only with
    // writeFailsFromThenOn. The test for a nonzero failWriteAt is needed there because each call
    // number is greater than 0.
    if (call == byKind.failWriteAt || (byKind.writeFailsFromThenOn && byKind.failWriteAt && call > byKind.failWriteAt)) {
        written = 0;
        return byKind.writeError;
    }
    if (call == 1 && size > byKind.firstWriteTakes) size = byKind.firstWriteTakes;
    return System().write(handle, data, size, written);
}

Platform::FileCalls Faulty() {
    Platform::FileCalls calls = System();
    calls.openSized = OpenSized;
    calls.open = [](const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle) {
        std::uint64_t length = 0;
        return OpenSized(path, mode, handle, length);
    };
    calls.write = Write;
    calls.size = [](Platform::FileHandle handle, std::uint64_t& length) {
        return FailsHere("size") ? placed.error : System().size(handle, length);
    };
    calls.truncate = [](Platform::FileHandle handle, std::uint64_t length) {
        ++byKind.truncates;
        return FailsHere("truncate") ? placed.error : System().truncate(handle, length);
    };
    // A close that fails still gives the descriptor back, as close(2) does.
    calls.close = [](Platform::FileHandle handle) {
        ++byKind.closes;
        const bool fails = FailsHere("close");
        const int error = System().close(handle);
        // A fault by place wins over one by kind, and both over the system's own error.
        if (fails) return placed.error;
        return byKind.closeError ? byKind.closeError : error;
    };
    calls.stat = [](const Platform::NativePath& path, Platform::PathKind& kind) {
        ++byKind.stats;
        if (FailsHere("stat")) return placed.error;
        return byKind.statError ? byKind.statError : System().stat(path, kind);
    };
    calls.mkdir = [](const Platform::NativePath& path) { return FailsHere("mkdir") ? placed.error : System().mkdir(path); };
    calls.unlink = [](const Platform::NativePath& path) {
        ++byKind.unlinks;
        return FailsHere("unlink") ? placed.error : System().unlink(path);
    };
    calls.rename = [](const Platform::NativePath& from, const Platform::NativePath& to) {
        return FailsHere("rename") ? placed.error : System().rename(from, to);
    };
    calls.position = [](Platform::FileHandle handle, std::uint64_t& offset) {
        return FailsHere("position") ? placed.error : System().position(handle, offset);
    };
    calls.links = [](Platform::FileHandle handle, std::uint64_t& count) {
        return FailsHere("links") ? placed.error : System().links(handle, count);
    };
    // Not an operation of the faults by place (see Arm).
    calls.lock = [](Platform::FileHandle handle) {
        ++byKind.locks;
        // Runs even when lockError is set, before that failure is returned.
        if (byKind.beforeLock) byKind.beforeLock();
        return byKind.lockError ? byKind.lockError : System().lock(handle);
    };
    return calls;
}

}  // namespace

const char* Name(FaultMode mode) {
    switch (mode) {
        case FaultMode::Once: return "once";
        case FaultMode::FromThenOn: return "from then on";
        case FaultMode::PartialWrite: return "partial write";
        case FaultMode::ShortWriteThenFull: return "short write, then disk full";
    }
    return "?";
}

ScopedFaultyFileCalls::ScopedFaultyFileCalls() : scope_(Faulty()) {
    byKind = {};
    placed = {};
}

ScopedFaultyFileCalls::~ScopedFaultyFileCalls() {
    byKind = {};
    placed = {};
}

FileCallFaults& ScopedFaultyFileCalls::faults() { return byKind; }

// Starts from a fresh Placed, so the count, the log and Hit speak of this fault alone; the faults
// by kind stay as set.
void ScopedFaultyFileCalls::Arm(int nth, FaultMode mode, int error) {
    placed = {};
    placed.nth = nth;
    placed.mode = mode;
    placed.error = error;
}

// Keeps operations, hit and log, so they can still be read afterwards.
void ScopedFaultyFileCalls::Disarm() {
    placed.nth = 0;
    placed.diskFull = false;
}

int ScopedFaultyFileCalls::Operations() const { return placed.operations; }
bool ScopedFaultyFileCalls::Hit() const { return placed.hit; }
const std::vector<std::string>& ScopedFaultyFileCalls::Log() const { return placed.log; }

}  // namespace TestHost
