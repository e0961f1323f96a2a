// The recording test host: an in-process implementation of the host SDK that records every call
// with its arguments, in order, in one Journal, and can be told to yield nil or raise for any
// operation (Journal::SetFault). Creating a RecordingHost installs it as Vx::ApplicationServices.
//
//   TestHost::RecordingHost host;
//   VelomarkPluginMain::LoadPlugin();
//   host.Fire<Vx::VxEvent::TimeStep>(0.0);
//   EXPECT_EQ(host.journal->Count("StartLog"), 1);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PluginCore.h"
#include "VxFireEvent.h"
#include "VxImplements.h"
#include "sim/files/CarState.h"
#include "tests/support/Journal.h"

namespace TestHost {

using JournalPtr = std::shared_ptr<Journal>;

std::string Utf8(const std::u16string& text);

// A named host object (model, trailer, road, ...): GetName records "GetName(<label>)".
template <class Interface>
class TestNamed final : public Vx::VxImplements<Interface> {
public:
    TestNamed(JournalPtr journal, std::string label, std::u16string initialName)
        : journal_(std::move(journal)), label_(std::move(label)), name(std::move(initialName)) {}
    std::u16string GetName() override {
        journal_->Record("GetName", label_);
        return name;
    }

private:
    JournalPtr journal_;
    std::string label_;

public:
    std::u16string name;
};
using TestRoad = TestNamed<Vx::IVxRoad>;
using TestModel = TestNamed<Vx::IVxThreeDeeStudio>;
using TestWaypoint = TestNamed<Vx::IVxWaypoint>;
using TestScenario = TestNamed<Vx::IVxScenarioClass>;

// An object that is not a car instance.
class TestObject final : public Vx::VxImplements<Vx::IVxObject> {
public:
    TestObject(JournalPtr journal, std::int64_t id) : journal_(std::move(journal)), identity(id) {}
    std::int64_t GetIdentity() override;

private:
    JournalPtr journal_;

public:
    std::int64_t identity;
};

// Every value a car instance's getters return (absent model, trailer or road yield nil), with its
// identity, starting from the plain values of a test car.
struct CarState : VxHost::CarState {
    CarState();
    std::int64_t identity = 1;
};

// A car instance: each getter records its name ("GetPosition()") and returns the current state.
class TestCarInstance final : public Vx::VxImplements<Vx::IVxCarInstance> {
public:
    TestCarInstance(JournalPtr journal, CarState initial) : journal_(std::move(journal)), state(std::move(initial)) {}

    std::int64_t GetIdentity() override;
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetModel() override;
    std::int32_t GetInstanceID() override;
    std::u16string GetDescription() override;
    Vx::TVxVector3 GetPosition() override;
    double GetYawAngle() override;
    double GetPitchAngle() override;
    double GetRollAngle() override;
    Vx::TVxVector3 GetDirection() override;
    double GetRPM() override;
    std::int32_t GetGearNumber() override;
    Vx::TVxVector3 GetSpeedVector() override;
    double GetSpeedInKmPerHour() override;
    double GetSpeedInMetresPerSecond() override;
    Vx::TVxVector3 GetLocalAcceleration() override;
    Vx::TVxRotation3 GetRotationalSpeed() override;
    Vx::TVxRotation3 GetRotationalAcceleration() override;
    double GetDistanceTravelled() override;
    double GetSteering() override;
    float GetSteeringVelocity() override;
    float GetTurningCurvature() override;
    double GetThrottle() override;
    double GetBrake() override;
    Vx::TVxLightSet GetLightState() override;
    bool GetAutomaticControl() override;
    double GetDragForce() override;
    double GetMass() override;
    double GetWheelBase() override;
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetTrailer() override;
    double GetTrailerAngle() override;
    double GetTrailerPitchAngle() override;
    double GetTrailerWheelbase() override;
    bool GetInIntersection() override;
    Vx::VxPtr<Vx::IVxRoad> GetRoad() override;
    double GetDistanceAlongRoad() override;
    double GetDistanceToLeftBorder() override;
    double GetDistanceToRightBorder() override;
    double GetCarriagewayWidth() override;
    double GetOffsetFromRoadCenter() override;
    double GetOffsetFromLaneCenter() override;
    double GetRoadLongitudinalSlope() override;
    double GetRoadLateralSlope() override;
    std::int32_t GetLaneNumber() override;
    Vx::TVxVector3 GetLaneDirection() override;
    float GetLaneCurvature() override;

private:
    template <class T>
    T Get(const char* op, const T& value) {
        journal_->Record(op);
        return value;
    }
    JournalPtr journal_;

public:
    CarState state;
};

// A scenario event with plug-in entries. Each entry's data lives in an allocation of exactly its
// size, so that reading past it is caught by AddressSanitizer. RemovePluginEvent removes every entry
// of the name; AddPluginEvent copies the bytes.
class TestEvent final : public Vx::VxImplements<Vx::IVxEvent> {
public:
    struct Entry {
        std::u16string name;
        std::unique_ptr<std::uint8_t[]> data;  // null when the entry has no data
        std::int32_t size = 0;
    };

    explicit TestEvent(JournalPtr journal) : journal_(std::move(journal)) {}
    // Adds an entry directly (not recorded); data may be null for an entry without data.
    void AddEntry(std::u16string name, const void* data, std::int32_t size);
    std::vector<std::uint8_t> Bytes(std::size_t index) const;

    std::int32_t GetPluginEventCount() override;
    Vx::PluginEventType GetPluginEvent(std::int32_t index) override;
    void AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) override;
    void RemovePluginEvent(const std::u16string& name) override;

    std::vector<Entry> entries;

private:
    JournalPtr journal_;
};

class TestDrivingContext final : public Vx::VxImplements<Vx::IVxDrivingContext> {
public:
    explicit TestDrivingContext(JournalPtr journal) : journal_(std::move(journal)) {}
    Vx::VxPtr<Vx::IVxObject> GetDrivenInstance() override;
    Vx::VxPtr<Vx::IVxObject> drivenInstance;  // nil: no driven instance

private:
    JournalPtr journal_;
};

class TestMainForm final : public Vx::VxImplements<Vx::IVxMainForm> {
public:
    explicit TestMainForm(JournalPtr journal) : journal_(std::move(journal)) {}
    Vx::VxPtr<Vx::IVxDrivingContext> GetDrivingContext() override;
    void EnterModalState() override;
    void LeaveModalState() override;
    Vx::VxPtr<TestDrivingContext> drivingContext;  // nil: no driving context
    int modalDepth = 0;

private:
    JournalPtr journal_;
};

// The log server: keeps the started callbacks and the listeners, matched by value.
class TestLogServer final : public Vx::VxImplements<Vx::IVxLogServer> {
public:
    explicit TestLogServer(JournalPtr journal) : journal_(std::move(journal)) {}
    void StartLog(const Vx::TMethod& callback, Vx::TLogExportOptionSet options, double radius) override;
    void StopLog(const Vx::TMethod& callback) override;
    void AddLogListeners(std::span<const Vx::TMethod> listeners) override;
    void RemoveLogListeners(std::span<const Vx::TMethod> listeners) override;

    // Reports one object to every method started or listening, each once.
    void Report(Vx::IVxObject* object, std::uint8_t kind, double time = 0.0);

    std::vector<Vx::TMethod> started;
    std::vector<Vx::TMethod> listeners;
    // The arguments of every call, in order, for checks that the same callback was passed each time.
    std::vector<Vx::TMethod> startLogArgs, stopLogArgs;
    std::vector<std::vector<Vx::TMethod>> addListenersArgs, removeListenersArgs;

private:
    JournalPtr journal_;
};

class TestApplication final : public Vx::VxImplements<Vx::IVxApplicationServices> {
public:
    explicit TestApplication(JournalPtr journal) : journal_(std::move(journal)) {}
    Vx::VxPtr<Vx::IVxLogServer> GetLogServer() override;
    void RegisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) override;
    void UnregisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) override;
    void RegisterWaypointCommand(const Vx::TWaypointCommandAttribute& command) override;
    void UnregisterWaypointCommand(const std::u16string& name) override;
    Vx::VxPtr<Vx::IVxMainForm> GetMainForm() override;
    std::u16string GetDataFolder() override;
    Vx::VxPtr<Vx::IVxUnknown> GetCurrentContext() override;

    Vx::VxPtr<TestLogServer> logServer;   // nil: the host has no log server
    Vx::VxPtr<TestMainForm> mainForm;     // nil: no main form
    std::u16string dataFolder;
    Vx::VxPtr<Vx::IVxUnknown> currentContext;  // nil: no current context
    std::vector<std::pair<std::uint8_t, Vx::TMethod>> handlers;
    std::vector<Vx::TWaypointCommandAttribute> waypointCommands;  // registered records, in order

private:
    JournalPtr journal_;
};

class RecordingHost {
public:
    // A host with a log server, a main form with a driving context whose driven instance is a car
    // (identity 1), a current context and data folder "data". Installs itself as the application
    // services.
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    Vx::VxPtr<TestCarInstance> MakeCar(CarState state = {});
    Vx::VxPtr<TestObject> MakeObject(std::int64_t identity);
    Vx::VxPtr<TestEvent> MakeEvent();

    // Calls the handlers registered for Code (Vx::FireEvent); an exception out of one ends the round
    // and comes out of Fire.
    template <std::uint8_t Code, class... A>
    void Fire(A&&... args) {
        Vx::FireEvent<Code>(app->handlers, [](auto&& call) { call(); }, args...);
    }
    bool HasHandler(std::uint8_t code) const;

    // Shortcuts into the world.
    Vx::VxPtr<TestLogServer>& logServer() { return app->logServer; }
    Vx::VxPtr<TestMainForm>& mainForm() { return app->mainForm; }
    Vx::VxPtr<TestDrivingContext>& drivingContext() { return app->mainForm->drivingContext; }
    Vx::VxPtr<TestCarInstance> drivenCar;  // the driven instance as first set up

    JournalPtr journal;
    Vx::VxPtr<TestApplication> app;
};

}  // namespace TestHost
