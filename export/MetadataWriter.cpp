#include "export/MetadataWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <pthread.h>
#  include <csignal>
#endif

namespace LogMetadata {

namespace {
// Set once the list below has gone at the process's exit.
std::atomic<bool> exitListGone{false};
}  // namespace

// Every writer, so that a process that exits with the plug-in still loaded loses nothing handed
// before. At exit a writer's thread may already be gone (Windows ends the other threads before a
// library's exit code runs), so the wait for it is bounded and what is left then runs here.
struct WritersAtExit {
    std::mutex lock;
    std::vector<Writer*> writers;

    static WritersAtExit& Get() {
        static WritersAtExit all;
        return all;
    }
    void Add(Writer* writer) {
        const std::lock_guard hold(lock);
        writers.push_back(writer);
    }
    void Remove(Writer* writer) noexcept {
        if (exitListGone.load()) return;
        const std::lock_guard hold(lock);
        writers.erase(std::remove(writers.begin(), writers.end(), writer), writers.end());
    }
    ~WritersAtExit() {
        const std::lock_guard hold(lock);
        for (Writer* writer : writers) writer->FinishAtExit();
        writers.clear();
        exitListGone.store(true);
    }
};

Writer::Writer() {
    try {
        WritersAtExit::Get().Add(this);
    } catch (...) {
        // Not listed: only a process that exits without unloading would miss its last jobs.
    }
}

Writer::~Writer() {
    Finish();
    WritersAtExit::Get().Remove(this);
}

void Writer::RunHere(Job& job) noexcept {
    const std::lock_guard run(running_);
    try {
        job();
    } catch (...) {
    }
}

void Writer::Hand(Job job) noexcept {
    {
        std::unique_lock hold(lock_);
        // No thread or no room: the job runs here, still after the ones before it.
        if (!finishing_) {
            try {
                if (started_ || StartThread()) {
                    jobs_.push_back(std::move(job));
                    hold.unlock();
                    changed_.notify_all();
                    return;
                }
            } catch (...) {
            }
        }
    }
    Settle();
    RunHere(job);
}

namespace {
#if defined(_WIN32)
DWORD WINAPI WriterThread(LPVOID writer) {
    Writer::Main(writer);
    return 0;
}
#endif
}  // namespace

void* Writer::Main(void* writer) noexcept {
    static_cast<Writer*>(writer)->Work();
    return nullptr;
}

bool Writer::StartThread() noexcept {
#if defined(_WIN32)
    const HANDLE handle = CreateThread(nullptr, 0, &WriterThread, this, 0, nullptr);
    if (!handle) return false;
    thread_ = handle;
#else
    // The thread takes no signal: the host's threads get every one they expect, and a write past a
    // file-size limit fails there with EFBIG rather than ending the process.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread{};
    const int error = pthread_create(&thread, nullptr, &Writer::Main, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) return false;
    static_assert(sizeof(pthread_t) <= sizeof(void*));
    std::memcpy(&thread_, &thread, sizeof thread);
#endif
    started_ = true;
    return true;
}

void Writer::JoinThread() noexcept {
#if defined(_WIN32)
    WaitForSingleObject(static_cast<HANDLE>(thread_), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread_));
#else
    pthread_t thread{};
    std::memcpy(&thread, &thread_, sizeof thread);
    pthread_join(thread, nullptr);
#endif
}

void Writer::DetachThread() noexcept {
#if defined(_WIN32)
    CloseHandle(static_cast<HANDLE>(thread_));
#else
    pthread_t thread{};
    std::memcpy(&thread, &thread_, sizeof thread);
    pthread_detach(thread);
#endif
    started_ = false;
}

void Writer::Work() noexcept {
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return !jobs_.empty() || finishing_; });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        hold.unlock();
        RunHere(job);
        job = nullptr;
        hold.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void Writer::Settle() noexcept {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return (jobs_.empty() && !busy_) || !started_; });
}

void Writer::Finish() noexcept {
    std::unique_lock hold(lock_);
    if (finishing_) return;
    finishing_ = true;
    if (!started_) return;
    hold.unlock();
    changed_.notify_all();
    JoinThread();
    hold.lock();
    started_ = false;
    changed_.notify_all();
}

void Writer::FinishAtExit() noexcept {
    std::unique_lock hold(lock_);
    finishing_ = true;
    changed_.notify_all();
    const bool done = changed_.wait_for(hold, std::chrono::seconds(2), [this] { return jobs_.empty() && !busy_; });
    // The thread is left to the process's end: it may be gone already, and joining a gone thread waits forever.
    if (started_) DetachThread();
    if (done || busy_) return;
    while (!jobs_.empty()) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        RunHere(job);
    }
}

}  // namespace LogMetadata
