// The metadata file's writer: jobs run one after another, in the order handed, on a thread of their
// own, so that the thread that switches logging never waits on the disk (a rename over an existing
// file makes some file systems write the new one out there and then). The thread starts with the
// first job and ends when the writer goes, after the last job handed; a process that exits without
// unloading the plug-in still runs what was handed before it goes (at the library's exit).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace LogMetadata {

class Writer {
public:
    using Job = std::function<void()>;

    Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // Runs job after every job handed before it; on the caller's thread when no thread can be made
    // (or the writer has finished). A job must not raise.
    void Hand(Job job) noexcept;
    // Returns when every job handed so far has run.
    void Settle() noexcept;
    // Settles and ends the thread.
    void Finish() noexcept;

    // The thread's entry: runs the jobs of the writer it is given until the writer finishes.
    static void* Main(void* writer) noexcept;

private:
    friend struct WritersAtExit;
    void Work() noexcept;
    bool StartThread() noexcept;
    void JoinThread() noexcept;
    void DetachThread() noexcept;
    void RunHere(Job& job) noexcept;
    // At the process's exit: what is left runs, on this thread if the writer's is gone.
    void FinishAtExit() noexcept;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;       // a job is running
    bool finishing_ = false;  // no more jobs for the thread: it ends when the queue is empty
    std::mutex running_;      // held while a job runs, on whichever thread
    // The system's own thread: a standard one would add its type's names to what the library exports.
    void* thread_ = nullptr;  // a HANDLE on Windows, a pthread_t elsewhere
    bool started_ = false;
};

}  // namespace LogMetadata
