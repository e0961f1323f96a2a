#include "sim/app/StopSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include "sim/app/ExitStatus.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <signal.h>
#endif

namespace VxHost {

namespace {

// Written by the handler, read by the drive between steps.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

// Takes the first request; true when one had come before.
bool SecondRequest(int signal) noexcept {
    int none = 0;
    return !received.compare_exchange_strong(none, signal);
}

#if defined(_WIN32)

constexpr int ConsoleClosed = 1;  // reported as SIGHUP's number, which Windows does not define

BOOL WINAPI OnConsoleControl(DWORD type) {
    int signal = 0;
    switch (type) {
        case CTRL_C_EVENT: signal = SIGINT; break;
        case CTRL_BREAK_EVENT: signal = SIGBREAK; break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: signal = ConsoleClosed; break;
        default: return FALSE;
    }
    if (SecondRequest(signal)) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ProcessExitCode(StoppedBySignal(signal))));
    // The system ends the process as soon as a close handler returns: this thread waits instead,
    // while the main thread finishes the drive and exits (within the system's few seconds).
    if (signal == ConsoleClosed) Sleep(INFINITE);
    return TRUE;
}

#else

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved[std::size(Handled)];

extern "C" void OnStopSignal(int signal) {
    if (!SecondRequest(signal)) return;
    // The second request ends the process by that signal, as the caller expects of it; it is
    // blocked while this handler runs and arrives as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

#endif

}  // namespace

StopSignals::StopSignals() {
    received.store(0);
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Calls the plug-in is making when a signal arrives go on as if nothing happened: a write of a
    // record must not fail because the user asked to stop.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        sigaction(Handled[i], nullptr, &saved[i]);
        // A hang-up the caller set to be ignored (nohup) stays ignored. SIGINT and SIGTERM are asks to
        // stop whatever the shell did: a script's background job has SIGINT ignored, and its "kill -INT"
        // must still end the drive in order rather than be lost.
        if (Handled[i] != SIGHUP || saved[i].sa_handler != SIG_IGN) sigaction(Handled[i], &action, nullptr);
    }
#endif
}

StopSignals::~StopSignals() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
#else
    for (std::size_t i = 0; i < std::size(Handled); ++i) sigaction(Handled[i], &saved[i], nullptr);
#endif
}

int StopSignals::Received() noexcept { return received.load(); }

void StopSignals::Request(int signal) noexcept {
#if defined(_WIN32)
    // The C runtime's raise would end the process at once: the console's handler takes it instead.
    static_cast<void>(OnConsoleControl(signal == SIGBREAK ? CTRL_BREAK_EVENT : CTRL_C_EVENT));
#else
    raise(signal);
#endif
}

void IgnoreWriteSignals() noexcept {
#if !defined(_WIN32)
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace VxHost
