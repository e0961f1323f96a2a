/*
 * Puts a counting layer between Platform's file calls and the system, and makes a chosen operation
 * fail. Arm sets the fault in one state shared by the whole table; each counted call takes the
 * next number there, logs its name and then either returns the armed error or goes on to the
 * system call. Writes have a path of their own, since they can also be cut in half.
 */
#include "OsFaults.h"

#include <cerrno>

namespace Reliability {

namespace {

struct State {
    int nth = 0;  // 0: no fault armed
    FaultMode mode = FaultMode::Once;
    int error = 0;
    int operations = 0;
    bool hit = false;
    bool diskFull = false;  // ShortWriteThenFull after its short write
    std::vector<std::string> log;
};
State state;

const Platform::FileCalls& System() { return Platform::SystemFileCalls(); }

// Counts one operation; true when it is to fail entirely.
bool Faults(const char* name) {
    const int call = ++state.operations;
    state.log.emplace_back(name);
    // With nothing armed the operation is still counted and logged, so a run without faults shows
    // how many there are to fail.
    if (state.nth == 0) return false;
    if (call == state.nth) {
        state.hit = true;
        return true;
    }
    // Armed with nth 3, FromThenOn fails calls 3, 4 and so on; the other modes fail only call 3
    // here.
    return state.mode == FaultMode::FromThenOn && call > state.nth;
}

bool TakesPart(FaultMode mode) { return mode == FaultMode::PartialWrite || mode == FaultMode::ShortWriteThenFull; }

int Write(Platform::FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
    // The number this write would get, not yet taken: Faults counts for itself, so a write that
    // falls through is still counted once.
    const int call = state.operations + 1;
    // A write of 0 or 1 bytes cannot be halved, so it falls through to Faults and fails whole. One
    // of 7 bytes hands 3 to the system.
    if (state.nth != 0 && call == state.nth && TakesPart(state.mode) && size >= 2) {
        ++state.operations;
        state.log.emplace_back("write (part)");
        state.hit = true;
        const int error = System().write(handle, data, size / 2, written);
        // A real error takes precedence over the planted one and leaves diskFull unset.
        if (error) return error;
        if (state.mode == FaultMode::ShortWriteThenFull) {
            state.diskFull = true;
            return 0;
        }
        return state.error;
    }
    // These writes fail with ENOSPC whatever error was armed. Only writes look at diskFull, so
    // other operations go on.
    if (state.diskFull && state.nth != 0) {
        ++state.operations;
        state.log.emplace_back("write (disk full)");
        written = 0;
        return ENOSPC;
    }
    if (Faults("write")) {
        written = 0;
        return state.error;
    }
    return System().write(handle, data, size, written);
}

Platform::FileCalls Counting() {
    // Starting from the system's table keeps each call that is not replaced below working,
    // uncounted.
    Platform::FileCalls calls = System();
    calls.openSized = [](const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle,
                         std::uint64_t& length) {
        return Faults("open") ? state.error : System().openSized(path, mode, handle, length);
    };
    calls.open = [](const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle) {
        return Faults("open") ? state.error : System().open(path, mode, handle);
    };
    calls.write = Write;
    calls.size = [](Platform::FileHandle handle, std::uint64_t& length) {
        return Faults("size") ? state.error : System().size(handle, length);
    };
    calls.truncate = [](Platform::FileHandle handle, std::uint64_t length) {
        return Faults("truncate") ? state.error : System().truncate(handle, length);
    };
    // A close that fails still gives the descriptor back, as close(2) does.
    calls.close = [](Platform::FileHandle handle) {
        const bool fails = Faults("close");
        const int error = System().close(handle);
        // The armed error hides the result of the real close, which has run either way.
        return fails ? state.error : error;
    };
    calls.stat = [](const Platform::NativePath& path, Platform::PathKind& kind) {
        return Faults("stat") ? state.error : System().stat(path, kind);
    };
    calls.mkdir = [](const Platform::NativePath& path) { return Faults("mkdir") ? state.error : System().mkdir(path); };
    calls.unlink = [](const Platform::NativePath& path) { return Faults("unlink") ? state.error : System().unlink(path); };
    calls.rename = [](const Platform::NativePath& from, const Platform::NativePath& to) {
        return Faults("rename") ? state.error : System().rename(from, to);
    };
    calls.position = [](Platform::FileHandle handle, std::uint64_t& offset) {
        return Faults("position") ? state.error : System().position(handle, offset);
    };
    calls.links = [](Platform::FileHandle handle, std::uint64_t& count) {
        return Faults("links") ? state.error : System().links(handle, count);
    };
    // Not counted: a writer that cannot have the lock goes on without it, so its failure raises
    // nothing (its own tests fail it). Counting it would end the sweep of operations early.
    calls.lock = [](Platform::FileHandle handle) { return System().lock(handle); };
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

// scope_ installs the table before this body clears the state; with nth 0, calls are counted but
// none fails until Arm.
ScopedOsFaults::ScopedOsFaults() : scope_(Counting()) { state = {}; }
ScopedOsFaults::~ScopedOsFaults() { state = {}; }

void ScopedOsFaults::Arm(int nth, FaultMode mode, int error) {
    // Clears the count, log, hit and diskFull of an earlier round, so that nth counts from this
    // call.
    state = {};
    state.nth = nth;
    state.mode = mode;
    state.error = error;
}

// Keeps hit, operations and log, so a test can disarm, use files again and still ask whether the
// fault struck.
void ScopedOsFaults::Disarm() {
    state.nth = 0;
    state.diskFull = false;
}

int ScopedOsFaults::Operations() const { return state.operations; }
bool ScopedOsFaults::Hit() const { return state.hit; }
const std::vector<std::string>& ScopedOsFaults::Log() const { return state.log; }

}  // namespace Reliability
