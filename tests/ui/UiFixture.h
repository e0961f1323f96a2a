// The plug-in loaded into the recording host, with a scripted user at the window system.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/support/PluginInProcess.h"
#include "widgets/Controls.h"
#include "widgets/ScriptedWindowSystem.h"

namespace UiTest {

using TestHost::A;

// The scripted user, installed before the plug-in loads and until after it is gone.
struct UserAtTheWindowSystem {
    Widgets::TScriptedWindowSystem user;
    Widgets::TWindowSystemScope installed{user};
};

class PluginWithUser : public testing::Test, protected UserAtTheWindowSystem, protected TestHost::PluginInProcess {
protected:
    void SetUp() override { ASSERT_NE(VelomarkPluginMain::VelomarkPlugin, nullptr); }
    // Before the test's own members go: the plug-in's page may sit in an editor of the test's.
    void TearDown() override { Unload(); }
};

// A component's place and caption, as a layout should give them.
struct Placed {
    const char16_t* name;
    const char* className;
    const char16_t* parent;
    std::array<int, 4> bounds;
    const char16_t* caption;
};

// The components of owner, in order, placed as the table's rows say (call through
// ASSERT_NO_FATAL_FAILURE: a missing component ends the caller's checks too).
inline void ExpectPlaced(const Widgets::TComponent& owner, std::span<const Placed> table) {
    ASSERT_EQ(owner.ComponentCount(), static_cast<int>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Placed& want = table[i];
        SCOPED_TRACE(testing::Message() << "component " << i);
        auto* c = dynamic_cast<Widgets::TControl*>(owner.Components(static_cast<int>(i)));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Name(), want.name);
        EXPECT_EQ(c->ClassName(), want.className);
        ASSERT_NE(c->Parent(), nullptr);
        EXPECT_EQ(c->Parent()->Name(), want.parent);
        EXPECT_EQ((std::array{c->Left(), c->Top(), c->Width(), c->Height()}), want.bounds);
        EXPECT_EQ(c->Caption(), want.caption);
    }
}

// The number of references an object holds.
inline std::uint32_t References(Vx::IVxUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace UiTest
