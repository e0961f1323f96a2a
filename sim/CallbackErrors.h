// The host's boundary around every call into a plug-in: an exception that leaves the plug-in is
// reported on one line and counted, and the drive goes on.
#pragma once

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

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

    std::int64_t Count() const noexcept { return count_; }

private:
    void Report(const std::string& where, const char* what) noexcept;

    std::ostream* out_;
    std::int64_t count_ = 0;
};

}  // namespace VxHost
