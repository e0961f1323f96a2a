// The plug-in loaded into the recording host, with a scripted user at the window system.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "PluginAccess.h"
#include "RecordingHost.h"
#include "widgets/ScriptedWindowSystem.h"

namespace UiTest {

using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

class PluginWithUser : public testing::Test {
protected:
    void SetUp() override {
        VelomarkPluginMain::LoadPlugin();
        ASSERT_NE(VelomarkPluginMain::VelomarkPlugin, nullptr);
        host.journal->Clear();
    }
    void TearDown() override { VelomarkPluginMain::UnloadPlugin(); }

    VelomarkPluginMain::TVelomarkPlugin& Plugin() { return A::Plugin(); }

    TestHost::RecordingHost host;
    Widgets::TScriptedWindowSystem user;
    Widgets::TWindowSystemScope installed{user};
};

// A component's place and caption, as a layout should give them.
struct Placed {
    const char16_t* name;
    const char* className;
    const char16_t* parent;
    std::array<int, 4> bounds;
    const char16_t* caption;
};

// The number of references an object holds.
inline std::uint32_t References(Vx::IVxUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace UiTest
