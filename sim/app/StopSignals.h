// The requests to end vxhost that come from outside: SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl-C,
// Ctrl-Break and the closing of the console window on Windows. The first one only asks: the drive
// stops after the call into the plug-in it came in (within a step too), driving ends, the plug-in
// is unloaded and the summary printed. A second one ends the process at once. vxhost's exit status
// names the signal (StoppedBySignal of ExitStatus.h).
#pragma once

namespace VxHost {

// Installs the handlers for its lifetime (one object at a time).
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The number of the first signal that asked to stop (Ctrl-Break counts as SIGBREAK, the closing
    // of the console as SIGHUP's 1), or 0 while none has.
    static int Received() noexcept;

    // The same request made from inside: Ctrl-C typed into a dialog, which takes the keyboard's
    // keys as they come, so that the system sends no signal of its own.
    static void Request(int signal) noexcept;
};

// A write beyond the file-size limit, or into a pipe nobody reads (standard output into a finished
// "head", a FIFO in the data folder), fails with its error instead of killing the process, so that
// the plug-in's failed record is reported and the drive goes on, and vxhost says what it could not
// write, as a host that logs must allow.
void IgnoreWriteSignals() noexcept;

}  // namespace VxHost
