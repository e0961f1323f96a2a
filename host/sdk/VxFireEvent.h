// Firing a host event, for hosts and test doubles: each handler registered for the event's code is
// called with the event's arguments, in registration order.
#pragma once

#include <cstdint>

#include "VxEvents.h"

namespace Vx {

// Calls each handler in registered (a list of code and method pairs, in registration order) whose
// code is Code, with args, through guard(call): the host decides there what an exception out of one
// handler does. The round works on the list as it was when the event fired, so a handler that an
// earlier one unregisters in the same round is still called.
template <std::uint8_t Code, class Handlers, class Guard, class... A>
void FireEvent(const Handlers& registered, Guard&& guard, A&&... args) {
    const Handlers round = registered;
    for (const auto& [code, method] : round) {
        if (code != Code) continue;
        const TMethod& handler = method;
        guard([&] { CallMethod<VxEventSignature_t<Code>>(handler, args...); });
    }
}

}  // namespace Vx
