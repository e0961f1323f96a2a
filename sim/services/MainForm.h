// The host's main form and its driving context.
#pragma once

#include "VxImplements.h"

namespace VxHost {

class DrivingContext final : public Vx::VxImplements<Vx::IVxDrivingContext> {
public:
    Vx::VxPtr<Vx::IVxObject> GetDrivenInstance() override { return driven; }
    Vx::VxPtr<Vx::IVxObject> driven;  // nil once the user has stopped driving
};

// The modal state brackets a plug-in's modal dialog; the drive does not advance inside it.
class MainForm final : public Vx::VxImplements<Vx::IVxMainForm> {
public:
    Vx::VxPtr<Vx::IVxDrivingContext> GetDrivingContext() override { return context; }
    void EnterModalState() override {
        ++depth;
        ++entered;
    }
    // A leave without an enter is counted, not obeyed: the form never goes below no modal state.
    void LeaveModalState() override {
        if (depth > 0) --depth;
        else ++unbalancedLeaves;
    }

    Vx::VxPtr<DrivingContext> context;
    int depth = 0;
    int entered = 0;
    int unbalancedLeaves = 0;
};

}  // namespace VxHost
