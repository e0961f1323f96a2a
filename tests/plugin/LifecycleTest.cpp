// Construction and destruction of the plug-in object, seen from inside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/PerformanceCounter.h"
#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"

namespace {

using VelomarkPluginMain::TVelomarkPluginTestAccess;
using A = TVelomarkPluginTestAccess;
using VelomarkPluginMain::VelomarkPlugin;

class PluginLifecycle : public testing::Test {
protected:
    void TearDown() override { VelomarkPluginMain::UnloadPlugin(); }
    TestHost::RecordingHost host;
};

void ExpectStartValues(VelomarkPluginMain::TVelomarkPlugin& p, Vx::IVxApplicationServices* app, Vx::IVxLogServer* server) {
    EXPECT_EQ(A::p_KivraApplication(p).get(), app);
    EXPECT_EQ(p.KivraApplication().get(), app);
    EXPECT_EQ(A::p_FrameVelomark(p), nullptr);
    EXPECT_EQ(A::p_TabSheetVelomark(p), nullptr);
    EXPECT_FALSE(A::p_Logging(p));
    EXPECT_TRUE(A::p_currentFileName(p).empty());
    EXPECT_FALSE(A::p_Scenario_Running(p));
    EXPECT_EQ(A::p_FormVelomarkUserProfile(p), nullptr);
    EXPECT_FALSE(A::p_ShowProfile(p));
    EXPECT_FALSE(A::p_startLog(p));
    EXPECT_FALSE(A::p_stopLog(p));
    EXPECT_NE(A::p_VelomarkCriticalSection(p), nullptr);
    EXPECT_EQ(A::p_frequency(p), Platform::PerformanceFrequency());
    EXPECT_EQ(A::p_LogStartT(p), 0);
    EXPECT_EQ(A::p_logTargets(p).Bits, 1);
    EXPECT_EQ(A::p_logRadius(p), 0.0);
    EXPECT_TRUE(A::p_onLogMethod(p).empty());
    EXPECT_EQ(p.logServer.get(), server);
    EXPECT_FALSE(p.logStatus.Profile);
    EXPECT_FALSE(p.logStatus.OutputOn);
    EXPECT_EQ(p.driverProfile.Index, 0);
    EXPECT_TRUE(p.driverProfile.session.empty());
}

TEST_F(PluginLifecycle, ConstructionGivesEveryFieldItsStartValue) {
    VelomarkPluginMain::LoadPlugin();
    ASSERT_NE(VelomarkPlugin, nullptr);
    ExpectStartValues(*VelomarkPlugin, host.app.get(), host.logServer().get());
}

TEST_F(PluginLifecycle, ReloadingBuildsAFreshObject) {
    VelomarkPluginMain::LoadPlugin();
    VelomarkPlugin->driverProfile.session = u"ABC";
    A::p_Scenario_Running(*VelomarkPlugin) = true;
    A::p_startLog(*VelomarkPlugin) = true;
    VelomarkPluginMain::UnloadPlugin();
    EXPECT_EQ(VelomarkPlugin, nullptr);

    VelomarkPluginMain::LoadPlugin();
    ASSERT_NE(VelomarkPlugin, nullptr);
    ExpectStartValues(*VelomarkPlugin, host.app.get(), host.logServer().get());
}

TEST_F(PluginLifecycle, UnloadReleasesTheApplicationServicesAndTheLogServer) {
    VelomarkPluginMain::LoadPlugin();
    VelomarkPluginMain::UnloadPlugin();
    // Only the host's own references remain.
    EXPECT_EQ(host.app->AddRef(), 3u);  // RecordingHost::app, Vx::ApplicationServices, this AddRef
    host.app->Release();
    EXPECT_EQ(host.logServer()->AddRef(), 2u);
    host.logServer()->Release();
}

TEST_F(PluginLifecycle, AHostWithoutLogServerIsAccepted) {
    host.journal->SetFault("GetLogServer", TestHost::Fault::Nil);
    VelomarkPluginMain::LoadPlugin();
    ASSERT_NE(VelomarkPlugin, nullptr);
    EXPECT_FALSE(VelomarkPlugin->logServer);
    EXPECT_EQ(host.app->handlers.size(), 8u);
}

TEST_F(PluginLifecycle, AFailingHostCallLeavesTheGlobalEmpty) {
    host.journal->SetFault("GetLogServer", TestHost::Fault::Raise);
    EXPECT_THROW(VelomarkPluginMain::LoadPlugin(), std::runtime_error);
    EXPECT_EQ(VelomarkPlugin, nullptr);
}

}  // namespace
