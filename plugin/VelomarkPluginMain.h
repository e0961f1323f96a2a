// The plug-in's main unit: the exported routines, the one plug-in object and its class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PluginCore.h"
#include "VelomarkVersion.h"
#include "export/LogMetadata.h"
#include "plugin/VelomarkExport.h"
#include "ui/VelomarkFrame.h"
#include "ui/VelomarkUserProfile.h"

namespace Widgets {
class TTabSheet;
class TPageControl;
class TForm;
}  // namespace Widgets

namespace VelomarkPluginMain {

// The three routines the host looks up in the library.
VELOMARK_EXPORT void RegisterUserPlugin(std::u16string& title, std::u16string& version, std::u16string& vendor);
VELOMARK_EXPORT void LoadPlugin();
VELOMARK_EXPORT void UnloadPlugin();

inline constexpr char16_t PluginTitle[] = u"Velomark Plugin";
// The version and the vendor come from the build (CMakeLists.txt), as the packages' do.
inline constexpr char16_t PluginVersion[] = u"" VELOMARK_VERSION;
inline constexpr char16_t PluginVendor[] = u"" VELOMARK_VENDOR;

inline constexpr char16_t SetProfileCommand[] = u"* SET PROFILE *";
inline constexpr char16_t LogStartCommand[] = u"* LOG START *";
inline constexpr char16_t LogStopCommand[] = u"* LOG STOP *";

using TCriticalSection = std::mutex;

// Its members are defined in plugin/; each group below names the file. What the log files and the
// windows hold, export/ and ui/ work out from the plain values the members hand them. Besides its
// fields it depends on state kept once per process, beside the code that uses it:
//   export/ExportPath.h     LastExportFolder: whether the last start of logging could not make its
//                           export folder, which folder and why; every record checks it
//   export/InstanceLog.cpp  the reused file (ReusedFile): one text file object that the records
//                           borrow in turn, so that a record allocates nothing for its buffer or name
class TVelomarkPlugin : public Vx::TVxPluginClass {
public:
    // Defined in plugin/VelomarkPluginMain.cpp: the wiring to the host, made when the object is built
    // and taken back when it is torn down.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Defined here: the one read-only property.
    const Vx::VxPtr<Vx::IVxApplicationServices>& KivraApplication() const noexcept { return p_KivraApplication; }

private:
    friend struct TVelomarkPluginTestAccess;  // unit tests read and set the fields

    // Defined in plugin/VelomarkPluginMain.cpp: the host's wiring of this object, the eight handlers
    // (bound methods of the handlers below), then the three waypoint commands, in registration
    // order. Withdraw takes back the one numbered item if the host holds it.
    static std::array<std::pair<std::uint8_t, Vx::TMethod>, 8> EventHandlers(TVelomarkPlugin* self);
    static constexpr std::size_t WiringItems = 11;
    void Withdraw(std::size_t item);

    // Defined in plugin/LoggingControl.cpp: switching logging on and off at the log server, and the
    // handlers of the per-step event and of the driving and scenario notifications.
    // The cause goes to the run's metadata (none known: none written).
    void BeginLogging(const LogMetadata::RunCause& cause = {});
    void EndLogging(const LogMetadata::RunCause& cause = {});
    void WithdrawFailedStart(bool callbackStarted, bool listenersAdded) noexcept;
    void TimeStep(double stepTime);
    void StopDrivingEvent(Vx::IVxCarInstance* car);
    void StartScenario(Vx::IVxScenarioClass* scenario);
    void StopLogAtStopScenario(Vx::IVxScenarioClass* scenario, std::int32_t state);

    // Defined in plugin/LogCommands.cpp: the handlers of waypoint commands and of fired
    // scenario-event entries.
    void ActivateWayPointCommand(Vx::IVxWaypoint* waypoint, const Vx::WaypointCommandInfoArray& commands);
    void LogStart(const std::u16string& name, const void* data, std::int32_t size);

    // Defined in plugin/LogFiles.cpp: the export folder and the name of a new log file, with the road
    // it was made from as the host gave it (asked once, for the name and the run's metadata).
    void CreateExportPath();
    std::u16string GetCurrentFileNameWithPath(std::u16string& road);

    // Defined in plugin/LogFiles.cpp: the log callback, one record per reported car instance, and
    // the file's header.
    void OnInstanceLog(double time, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info);
    std::u16string GetFileHeader();

    // Defined in plugin/EditorDialogs.cpp: the handlers that make and free the event editor's "Log" page.
    void EventEditorShow(Vx::IVxEvent* event, Widgets::TPageControl* pageControl);
    void EventEditorClose(Widgets::TForm* editorForm);

    // Defined in plugin/EditorDialogs.cpp: the session dialog; the session it returns goes to driverProfile.
    bool EditUserProfile();

    // The fields, with the names and in the order of the plug-in's data model, unusual as the names
    // read in C++: a private field's name carries "p_", a public one's none, and the documents on
    // the plug-in and its logs call them so. Keep them. The host itself reads no field: it reaches the
    // object only through the bound methods it is handed (code and object pointer), so nothing
    // outside depends on a name or an offset; the unit tests reach them by name through
    // TVelomarkPluginTestAccess. The last five private ones were added since; the order is also the
    // order they are built in, and destroyed in reverse.
    Vx::VxPtr<Vx::IVxApplicationServices> p_KivraApplication;
    VelomarkFrame::TFrameVelomark* p_FrameVelomark = nullptr;
    Widgets::TTabSheet* p_TabSheetVelomark = nullptr;
    bool p_Logging = false;
    std::u16string p_currentFileName;
    bool p_Scenario_Running = false;
    VelomarkUserProfile::TFormVelomarkUserProfile* p_FormVelomarkUserProfile = nullptr;
    bool p_ShowProfile = false;
    bool p_startLog = false;
    bool p_stopLog = false;
    std::unique_ptr<TCriticalSection> p_VelomarkCriticalSection;
    std::int64_t p_frequency = 0;
    std::int64_t p_LogStartT = 0;
    Vx::TLogExportOptionSet p_logTargets{};
    double p_logRadius = 0.0;
    std::vector<Vx::TMethod> p_onLogMethod;
    // Bit i set: the host holds wiring item i. A registration sets its bit once it has returned and a
    // withdrawal clears it once it has, so a teardown cut short by a failing host call resumes where it
    // stopped, and a failed construction takes back exactly what it had registered.
    std::uint16_t p_hostWiring = 0;
    // TimeStep has taken a start request and not yet finished carrying it out; guarded by the lock, so
    // that a stop raised meanwhile is kept for the step after it instead of dropped.
    bool p_startUnderWay = false;
    // The metadata file of the current run (export/LogMetadata.h), beside its log file.
    LogMetadata::Sidecar p_logMetadata{{PluginTitle, PluginVersion, PluginVendor}};
    // What asked for the pending start and stop (p_startLog, p_stopLog), for the runs' metadata;
    // guarded by the lock like the requests.
    LogMetadata::RunCause p_startLogCause;
    LogMetadata::RunCause p_stopLogCause;

public:
    // The log server; the Log page's record, which the page (ui/VelomarkFrame.cpp) is handed and hands
    // to the edited event; the session the dialog entered, which the file name carries.
    Vx::VxPtr<Vx::IVxLogServer> logServer;
    VelomarkFrame::TLogStatus logStatus{false, false};
    VelomarkFrame::TVelomarkDriverInfo driverProfile;
};

// The one plug-in object between LoadPlugin and UnloadPlugin.
extern TVelomarkPlugin* VelomarkPlugin;

}  // namespace VelomarkPluginMain
