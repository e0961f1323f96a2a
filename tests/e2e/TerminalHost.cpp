/*
 * Starts vxhost on the slave side of a pseudo-terminal and plays the person at it through the
 * master side. WaitFor and Finish both loop on ReadSome, which appends what arrives to output_
 * until a deadline passes or the terminal closes. The destructor kills and reaps the child unless
 * Finish has already collected it and reset pid_.
 */
#include "tests/e2e/TerminalHost.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace E2e {

TerminalHost::TerminalHost(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ptsname(master_);
    std::vector<std::string> argv{VXHOST_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        // The child: a session of its own whose controlling terminal is the pseudo-terminal.
        setsid();
        // setsid left the child with no controlling terminal, so opening this one without O_NOCTTY
        // lets it take that place.
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) close(fd);
        close(master_);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv fails: _exit skips the exit handlers copied from the test process,
        // and Finish then returns 127.
        _exit(127);
    }
}

TerminalHost::~TerminalHost() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool TerminalHost::ReadSome(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd in{master_, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left.count()));
    // An interrupted poll brings no text but is no end either, so the caller loops again.
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the last program on the terminal closed it
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool TerminalHost::WaitFor(const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Searches all text from seen_ after each read, so a text split over two reads is still found.
    while (output_.find(text, seen_) == std::string::npos)
        if (!ReadSome(until)) return false;
    // Moves past the match: waiting for the same text again needs a new occurrence.
    seen_ = output_.find(text, seen_) + text.size();
    return true;
}

void TerminalHost::Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type on the pseudo-terminal");
}

void TerminalHost::Signal(int signal) {
    if (kill(pid_, signal) != 0) throw std::runtime_error("cannot signal vxhost");
}

int TerminalHost::Finish(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Drains before waiting, since a child blocked on a full terminal buffer could not exit.
    while (ReadSome(until)) {
    }
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const int done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // The child is reaped, so the destructor must not signal a pid that may be reused.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10000);
    }
    return -1;
}

}  // namespace E2e

#endif
