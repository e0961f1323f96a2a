// The event editor's "Log" page and the records shared with the plug-in object.
#pragma once

#include <cstdint>
#include <string>

namespace VelomarkFrame {

// Data of the plug-in's scenario-event entry: (1,0) set profile, (0,1) start logs, (0,0) stop logs.
struct TLogStatus {
    bool Profile;
    bool OutputOn;
};
static_assert(sizeof(TLogStatus) == 2);
static_assert(offsetof(TLogStatus, Profile) == 0 && offsetof(TLogStatus, OutputOn) == 1);
using PLogStatus = TLogStatus*;

struct TVelomarkDriverInfo {
    std::uint16_t Index = 0;  // never written: every file name carries driver index 0
    std::u16string session;   // the demo session identifier from the session dialog
};

class TFrameVelomark;  // UNFINISHED: the frame class arrives with the Log page

}  // namespace VelomarkFrame
