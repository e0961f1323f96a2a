/*
 * Decides at each step which instances of the scene are reported and calls the plug-in's methods
 * for them. StartLog sets what is selected, and listeners only hear along: with nothing started,
 * Report does nothing. Report works on copies of both sets, so a callback may start or stop
 * methods while the round runs. Each call goes through errors_, so one that throws does not keep
 * the others from being called.
 */
#include "sim/services/LogServer.h"

#include <algorithm>

namespace VxHost {

void LogServer::StartLog(const Vx::TMethod& callback, Vx::TLogExportOptionSet options, double radius) {
    auto same = [&](const StartedCallback& s) { return s.callback == callback; };
    // A second start of the same method is ignored: the options and radius of the first stay until
    // StopLog.
    if (std::none_of(started_.begin(), started_.end(), same)) started_.push_back({callback, options, radius});
}

void LogServer::StopLog(const Vx::TMethod& callback) {
    std::erase_if(started_, [&](const StartedCallback& s) { return s.callback == callback; });
}

void LogServer::AddLogListeners(std::span<const Vx::TMethod> listeners) {
    for (const Vx::TMethod& m : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), m) == listeners_.end()) listeners_.push_back(m);
}

void LogServer::RemoveLogListeners(std::span<const Vx::TMethod> listeners) {
    for (const Vx::TMethod& m : listeners) std::erase(listeners_, m);
}

bool LogServer::Selects(const StartedCallback& s, const LogCandidate& c, const LogCandidate* driven) const {
    using Vx::TLogExportOption;
    if (s.options.Contains(TLogExportOption::leoAllInstances)) return true;
    if (!driven) return false;
    if (s.options.Contains(TLogExportOption::leoDrivenInstance) && &c == driven) return true;
    if (s.options.Contains(TLogExportOption::leoWithinRadius)) {
        const double dx = c.position.X - driven->position.X, dy = c.position.Y - driven->position.Y,
                     dz = c.position.Z - driven->position.Z;
        // Squares are compared, which spares the root. With a radius of 50, an instance 30 along X
        // and 40 along Y away gives 900 + 1600 = 2500 and is just inside.
        return dx * dx + dy * dy + dz * dz <= s.radius * s.radius;
    }
    return false;
}

std::int64_t LogServer::Report(double time, std::span<const LogCandidate> scene, std::size_t driven,
                              const std::function<bool()>& stopRequested) {
    if (started_.empty()) return 0;
    // The sets as they are when the report begins: a callback that stops or adds methods takes
    // effect at the next step.
    startedRound_ = started_;
    round_.clear();
    for (const StartedCallback& s : startedRound_) round_.push_back(s.callback);
    for (const Vx::TMethod& m : listeners_)
        if (std::find(round_.begin(), round_.end(), m) == round_.end()) round_.push_back(m);

    const LogCandidate* drivenInstance = driven < scene.size() ? &scene[driven] : nullptr;
    std::int64_t carReports = 0;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        const LogCandidate& c = scene[i];
        // One started method that selects the instance is enough; then the whole round hears of
        // it, listeners included.
        if (std::none_of(startedRound_.begin(), startedRound_.end(),
                         [&](const StartedCallback& s) { return Selects(s, c, drivenInstance); }))
            continue;
        if (stopRequested && stopRequested()) break;
        Vx::TLogInstanceIdInformation info{};
        info.Kind = c.kind;
        info.InstanceIndex = static_cast<std::int32_t>(i);
        for (const Vx::TMethod& m : round_)
            errors_.Guard("log report", [&] { Vx::CallMethod<Vx::TLogCallback>(m, time, c.object, info); });
        if (c.kind == 0 && c.carInstance) ++carReports;
    }
    return carReports;
}

}  // namespace VxHost
