// The host's log server, as IVxLogServer describes it; the drive calls Report at every step.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "VxEvents.h"
#include "VxImplements.h"
#include "sim/services/CallbackErrors.h"

namespace VxHost {

// An instance as the log server sees it.
struct LogCandidate {
    Vx::IVxObject* object = nullptr;
    std::uint8_t kind = 0;
    bool carInstance = false;
    Vx::TVxVector3 position{0, 0, 0};
};

class LogServer final : public Vx::VxImplements<Vx::IVxLogServer> {
public:
    explicit LogServer(CallbackErrors& errors) : errors_(errors) {}

    void StartLog(const Vx::TMethod& callback, Vx::TLogExportOptionSet options, double radius) override;
    void StopLog(const Vx::TMethod& callback) override;
    void AddLogListeners(std::span<const Vx::TMethod> listeners) override;
    void RemoveLogListeners(std::span<const Vx::TMethod> listeners) override;

    bool Started() const noexcept { return !started_.empty(); }

    // Reports the selected instances at simulated time; driven indexes the driven instance in scene
    // (or is scene.size() when nobody drives). Returns the reports made of kind-0 car instances.
    // stopRequested (when given) is asked before each instance's report; once it says yes the report
    // ends there, so that a scene of many instances does not hold a request to stop.
    std::int64_t Report(double time, std::span<const LogCandidate> scene, std::size_t driven,
                        const std::function<bool()>& stopRequested = {});

private:
    struct StartedCallback {
        Vx::TMethod callback;
        Vx::TLogExportOptionSet options;
        double radius;
    };
    bool Selects(const StartedCallback& s, const LogCandidate& c, const LogCandidate* driven) const;

    CallbackErrors& errors_;
    std::vector<StartedCallback> started_;
    std::vector<Vx::TMethod> listeners_;
    std::vector<Vx::TMethod> round_;      // the methods called in one report, each once
    std::vector<StartedCallback> startedRound_;
};

}  // namespace VxHost
