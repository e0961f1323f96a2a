// The host's boundary around every call into a plug-in: an exception that leaves the plug-in is
// reported on one line and counted, and the drive goes on. A message that comes again is only
// counted (RepeatedLines); ReportRepeats gives the count, so that a drive that fails at every record
// shows one line per cause instead of thousands.
#pragma once

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "sim/text/RepeatedLines.h"

namespace VxHost {

// "event 70 (time step)"
std::string EventDescription(std::uint8_t code);

class CallbackErrors {
public:
    explicit CallbackErrors(std::ostream& out = std::cerr) : lines_(out) {}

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
    void ReportRepeats() noexcept { lines_.Summarise(); }

private:
    void Report(const std::string& where, const char* what) noexcept;

    RepeatedLines lines_;
    std::int64_t count_ = 0;
};

}  // namespace VxHost
