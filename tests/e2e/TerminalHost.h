// vxhost run on a pseudo-terminal: the test plays the person at the terminal, reading what vxhost
// draws and typing keys. POSIX only.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace E2e {

class TerminalHost {
public:
    // Starts vxhost with the arguments in folder, its standard input, output and error on the
    // terminal (TERM=xterm, a UTF-8 locale).
    TerminalHost(const std::filesystem::path& folder, const std::vector<std::string>& arguments);
    ~TerminalHost();  // kills vxhost if it still runs
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    // Reads what vxhost writes until the text written since the last call of WaitFor (or the start)
    // contains text; false when vxhost ends or the time runs out first.
    bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20));
    // Types bytes on the terminal's keyboard.
    void Type(const std::string& keys);
    // Sends vxhost a signal, as another process does.
    void Signal(int signal);
    // Waits for vxhost to end, reading all it writes; its exit status, or -1 when it did not end
    // by itself in time (it is killed then).
    int Finish(std::chrono::seconds limit = std::chrono::seconds(30));

    // Everything vxhost wrote, escape sequences included.
    const std::string& Output() const noexcept { return output_; }

private:
    bool ReadSome(std::chrono::steady_clock::time_point until);

    int master_ = -1;
    int pid_ = -1;
    std::string output_;
    std::size_t seen_ = 0;
};

}  // namespace E2e
