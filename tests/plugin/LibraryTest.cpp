// The plug-in as a host sees it: the library loaded by file name and its three routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/PluginUnderTest.h"
#include "tests/support/RecordingHost.h"

namespace {

using testing::ElementsAre;

class PluginLibrary : public testing::Test {
protected:
    void TearDown() override { plugin.UnloadPlugin(); }
    TestHost::RecordingHost host;
    VxHost::PluginLibrary& plugin = TestHost::OpenPluginUnderTest();
};

TEST_F(PluginLibrary, RegistersTheHandlersAndCommandsInOrderAndWithdrawsThemInTheSameOrder) {
    plugin.LoadPlugin();
    EXPECT_THAT(host.journal->Of("RegisterEventHandler"),
                ElementsAre("RegisterEventHandler(148)", "RegisterEventHandler(56)", "RegisterEventHandler(99)",
                            "RegisterEventHandler(100)", "RegisterEventHandler(101)", "RegisterEventHandler(57)",
                            "RegisterEventHandler(58)", "RegisterEventHandler(70)"));
    EXPECT_THAT(host.journal->Of("RegisterWaypointCommand"),
                ElementsAre("RegisterWaypointCommand(* SET PROFILE *)", "RegisterWaypointCommand(* LOG START *)",
                            "RegisterWaypointCommand(* LOG STOP *)"));
    EXPECT_EQ(host.journal->Count("GetLogServer"), 1);

    // Each handler is the same bound object, and unregistration passes pairs equal to registration's.
    const auto registered = host.app->handlers;
    ASSERT_EQ(registered.size(), 8u);
    for (const auto& [code, method] : registered) EXPECT_EQ(method.Data, registered[0].second.Data) << int(code);

    host.journal->Clear();
    plugin.UnloadPlugin();
    EXPECT_THAT(host.journal->Calls(),
                ElementsAre("UnregisterEventHandler(148)", "UnregisterEventHandler(56)", "UnregisterEventHandler(99)",
                            "UnregisterEventHandler(100)", "UnregisterEventHandler(101)", "UnregisterEventHandler(57)",
                            "UnregisterEventHandler(58)", "UnregisterEventHandler(70)",
                            "UnregisterWaypointCommand(* SET PROFILE *)", "UnregisterWaypointCommand(* LOG START *)",
                            "UnregisterWaypointCommand(* LOG STOP *)"));
    EXPECT_TRUE(host.app->handlers.empty()) << "an unregistration did not match its registration";
    EXPECT_TRUE(host.app->waypointCommands.empty());
}

TEST_F(PluginLibrary, WaypointCommandsCarryTheFlagAndZerosInEveryOtherByteButTheName) {
    plugin.LoadPlugin();
    ASSERT_EQ(host.app->waypointCommands.size(), 3u);
    for (const auto& command : host.app->waypointCommands) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&command);
        const std::size_t nameLength = Vx::WaypointCommandName(command).size();
        for (std::size_t i = nameLength * 2; i < sizeof command; ++i) {
            const std::size_t flagOffset = offsetof(Vx::TWaypointCommandAttribute, Enabled);
            EXPECT_EQ(bytes[i], i == flagOffset ? 1 : 0) << TestHost::Utf8(Vx::WaypointCommandName(command)) << " byte " << i;
        }
    }
}

TEST_F(PluginLibrary, SecondLoadRegistersNothingAndSecondUnloadCallsNothing) {
    plugin.LoadPlugin();
    host.journal->Clear();
    plugin.LoadPlugin();
    EXPECT_THAT(host.journal->Calls(), ElementsAre());

    plugin.UnloadPlugin();
    host.journal->Clear();
    plugin.UnloadPlugin();
    EXPECT_THAT(host.journal->Calls(), ElementsAre());
}

TEST_F(PluginLibrary, LoadUnloadLoadRegistersEverythingAnew) {
    plugin.LoadPlugin();
    plugin.UnloadPlugin();
    host.journal->Clear();
    plugin.LoadPlugin();
    EXPECT_EQ(host.journal->Count("RegisterEventHandler"), 8);
    EXPECT_EQ(host.journal->Count("RegisterWaypointCommand"), 3);
    EXPECT_EQ(host.app->handlers.size(), 8u);
}

TEST_F(PluginLibrary, RegisterUserPluginAnswersWithOrWithoutAnObject) {
    for (bool loaded : {false, true}) {
        if (loaded) plugin.LoadPlugin();
        std::u16string title = u"old", version = u"old", vendor = u"old";
        host.journal->Clear();
        plugin.RegisterUserPlugin(title, version, vendor);
        EXPECT_EQ(title, u"Velomark Plugin");
        EXPECT_EQ(version, u"14.1.0");
        EXPECT_EQ(vendor, u"KORVEL Co., Ltd.");
        EXPECT_THAT(host.journal->Calls(), ElementsAre());
    }
}

TEST_F(PluginLibrary, WithoutApplicationServicesLoadingRaisesAndLeavesNothingRegistered) {
    Vx::ApplicationServices = nullptr;
    try {
        plugin.LoadPlugin();
        FAIL() << "LoadPlugin did not raise";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("provides no application services"));
    }
    EXPECT_THAT(host.journal->Calls(), ElementsAre());

    // Nothing was kept: with services in place the next load builds and registers normally.
    Vx::ApplicationServices = Vx::VxPtr<Vx::IVxUnknown>(host.app.get());
    plugin.LoadPlugin();
    EXPECT_EQ(host.journal->Count("RegisterEventHandler"), 8);
}

}  // namespace
