/*
 * Builds a table of file calls that counts calls, applies the faults a test has set and otherwise
 * forwards to the system's table. Its lambdas capture nothing, so counters and faults live in one
 * state shared by the whole process. Installing the table clears that state and removing it clears
 * it again, so faults must be set after construction.
 */
#include "FaultyFileCalls.h"

namespace ExportTests {

namespace {

FileCallFaults state;
const Platform::FileCalls& System() { return Platform::SystemFileCalls(); }

Platform::FileCalls Faulty() {
    Platform::FileCalls calls = System();
    calls.openSized = [](const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle,
                         std::uint64_t& length) {
        ++state.opens;
        if (state.openError) return state.openError;
        if (state.appendError && mode == Platform::OpenMode::Append) return state.appendError;
        if (state.beforeCreate && mode == Platform::OpenMode::CreateNew) state.beforeCreate(path);
        return System().openSized(path, mode, handle, length);
    };
    calls.open = [](const Platform::NativePath& path, Platform::OpenMode mode, Platform::FileHandle& handle) {
        std::uint64_t length = 0;
        // Going through openSized counts a plain open once and gives it the same faults, so
        // nothing is counted here.
        return Platform::CurrentFileCalls().openSized(path, mode, handle, length);  // the faulty one
    };
    calls.write = [](Platform::FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
        const int call = ++state.writes;
        // Calls count from 1, so a failWriteAt of 0 matches none. With 2 and writeFailsFromThenOn,
        // write 1 passes and writes 2, 3 and later fail.
        if (call == state.failWriteAt || (state.writeFailsFromThenOn && state.failWriteAt && call > state.failWriteAt)) {
            written = 0;
            return state.writeError;
        }
        if (call == 1 && size > state.firstWriteTakes) size = state.firstWriteTakes;
        return System().write(handle, data, size, written);
    };
    calls.truncate = [](Platform::FileHandle handle, std::uint64_t length) {
        ++state.truncates;
        return System().truncate(handle, length);
    };
    calls.close = [](Platform::FileHandle handle) {
        ++state.closes;
        // The handle is really closed even when an error is reported, so a faulted close leaks
        // nothing.
        const int error = System().close(handle);
        return state.closeError ? state.closeError : error;
    };
    calls.stat = [](const Platform::NativePath& path, Platform::PathKind& kind) {
        ++state.stats;
        return state.statError ? state.statError : System().stat(path, kind);
    };
    calls.unlink = [](const Platform::NativePath& path) {
        ++state.unlinks;
        return System().unlink(path);
    };
    calls.lock = [](Platform::FileHandle handle) {
        ++state.locks;
        if (state.beforeLock) state.beforeLock();
        return state.lockError ? state.lockError : System().lock(handle);
    };
    return calls;
}

}  // namespace

ScopedFaultyFileCalls::ScopedFaultyFileCalls() : scope_(Faulty()) { state = {}; }
ScopedFaultyFileCalls::~ScopedFaultyFileCalls() { state = {}; }
FileCallFaults& ScopedFaultyFileCalls::faults() { return state; }

}  // namespace ExportTests
