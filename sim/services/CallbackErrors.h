// The host's boundary around every call into a plug-in: an exception that leaves the plug-in is
// reported on one line and counted, and the drive goes on. A message that comes again is only
// counted; ReportRepeats gives the count, so that a drive that fails at every record shows one line
// per cause instead of thousands.
#pragma once

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VxHost {

// "event 70 (time step)"
std::string EventDescription(std::uint8_t code);

class CallbackErrors {
public:
    explicit CallbackErrors(std::ostream& out = std::cerr) : out_(&out) {}

    // Runs call; an exception out of it is reported as coming from where.
    template <class F>
    void Guard(const std::string& where, F&& call) noexcept {
        try {
            call();
        } catch (const std::exception& e) {
            Report(where, e.what());
        } catch (...) {
            Report(where, "an exception that is not a standard exception");
        }
    }

    // Every exception, repeats included.
    std::int64_t Count() const noexcept { return count_; }

    // One line for each message that came more than once since the last call, in the order the
    // messages first came: "vxhost: <the message> ... and 2588 more times".
    void ReportRepeats() noexcept;

private:
    void Report(const std::string& where, const char* what) noexcept;

    // Beyond this many different messages the new ones are written each time they come: the
    // memory of what was written stays small whatever a plug-in raises.
    static constexpr std::size_t MaxRemembered = 1000;

    std::ostream* out_;
    std::int64_t count_ = 0;
    std::vector<std::pair<std::string, std::int64_t>> messages_;  // each message written, and its repeats
    std::unordered_map<std::string, std::size_t> index_;          // message -> its place in messages_
};

}  // namespace VxHost
