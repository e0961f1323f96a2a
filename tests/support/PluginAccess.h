// Reaches into the plug-in object for unit tests: its private fields and methods by their names.
#pragma once

#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// Each function names a member of the plug-in directly, which compiles for private ones only while
// TVelomarkPlugin grants access to a struct of exactly this name and namespace. The accessors
// return references, so a test can overwrite plug-in state as well as read it; a reference is good
// only until the plug-in object is destroyed.
struct TVelomarkPluginTestAccess {
    using P = TVelomarkPlugin;
    // Dereferences the global without a null check, so call it only while a plug-in object exists,
    // after LoadPlugin and before UnloadPlugin.
    static P& Plugin() { return *VelomarkPlugin; }

    static auto& p_KivraApplication(P& p) { return p.p_KivraApplication; }
    static auto& p_FrameVelomark(P& p) { return p.p_FrameVelomark; }
    static auto& p_TabSheetVelomark(P& p) { return p.p_TabSheetVelomark; }
    static auto& p_Logging(P& p) { return p.p_Logging; }
    static auto& p_currentFileName(P& p) { return p.p_currentFileName; }
    static auto& p_Scenario_Running(P& p) { return p.p_Scenario_Running; }
    static auto& p_FormVelomarkUserProfile(P& p) { return p.p_FormVelomarkUserProfile; }
    static auto& p_ShowProfile(P& p) { return p.p_ShowProfile; }
    static auto& p_startLog(P& p) { return p.p_startLog; }
    static auto& p_stopLog(P& p) { return p.p_stopLog; }
    static auto& p_VelomarkCriticalSection(P& p) { return p.p_VelomarkCriticalSection; }
    static auto& p_frequency(P& p) { return p.p_frequency; }
    static auto& p_LogStartT(P& p) { return p.p_LogStartT; }
    static auto& p_logTargets(P& p) { return p.p_logTargets; }
    static auto& p_logRadius(P& p) { return p.p_logRadius; }
    static auto& p_onLogMethod(P& p) { return p.p_onLogMethod; }

    // Runs the method straight on the object, with no host event fired to get there.
    static void BeginLogging(P& p) { p.BeginLogging(); }
    static void EndLogging(P& p) { p.EndLogging(); }
    // Returns once what the metadata writer was handed is in the file.
    static void SettleMetadata(P& p) { p.p_logMetadata.Settle(); }
    static void EnableMetadata(P& p, bool on) { p.p_logMetadata.Enable(on); }
    static void CreateExportPath(P& p) { p.CreateExportPath(); }
    // The road that the plug-in hands back through the reference parameter is dropped; only the
    // returned path reaches the test.
    static std::u16string GetCurrentFileNameWithPath(P& p) {
        std::u16string road;
        return p.GetCurrentFileNameWithPath(road);
    }
    static std::u16string GetFileHeader(P& p) { return p.GetFileHeader(); }
    static bool EditUserProfile(P& p) { return p.EditUserProfile(); }
    // Calls the method directly on the calling thread, so no callback has to be started or
    // listening at the log server.
    static void OnInstanceLog(P& p, double time, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info) {
        p.OnInstanceLog(time, object, info);
    }
    // The log callback as BeginLogging builds it.
    static Vx::TMethod LogCallback(P& p) { return Vx::MakeMethod<&P::OnInstanceLog>(&p); }
};

}  // namespace VelomarkPluginMain
