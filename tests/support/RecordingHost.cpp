/*
 * Implements the test host's objects on one pattern: a method first passes its name and arguments
 * to the shared Journal, then reads or changes plain public fields that tests can also set and
 * inspect. Because Record comes first, a call is journaled before it takes effect, and a Raise
 * fault leaves the object as it was. A Nil fault matters only where the result is a pointer; other
 * methods ignore what Record returns. RecordingHost builds the objects around one journal, so
 * calls on different objects share one order.
 */
#include "tests/support/RecordingHost.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf.h"

namespace TestHost {

std::string Utf8(const std::u16string& text) { return Platform::ToUtf8(text); }

namespace {
// The journal text holds just the number of methods; the methods themselves are kept in
// addListenersArgs and removeListenersArgs.
std::string MethodsText(std::span<const Vx::TMethod> methods) { return std::to_string(methods.size()); }

// Turns Record's answer into a result: an empty pointer for a Nil fault, otherwise the given
// value. Callers whose field holds a Test class name the interface explicitly, so that the pointer
// converts to the return type.
template <class T>
Vx::VxPtr<T> NilOr(bool nil, Vx::VxPtr<T> value) {
    return nil ? Vx::VxPtr<T>() : std::move(value);
}
}  // namespace

// The values fit together, so change them as a group: 10 m/s is 36 km/h and the length of the
// speed vector; the borders at 5 and 2 add up to the width of 7; and the offset of 1.5 is half
// that width, 3.5, less the 2 to the right border. Fields not set here, such as the trailer, keep
// the defaults of the base struct.
CarState::CarState() {
    model = u"Sedan";
    instanceId = 7;
    description = u"test car";
    position = {1.0f, 2.0f, 3.0f};
    yawAngle = 0.5;
    direction = {1.0f, 0.0f, 0.0f};
    rpm = 1500.0;
    gearNumber = 3;
    speedVector = {10.0f, 0.0f, 0.0f};
    speedInKmPerHour = 36.0;
    speedInMetresPerSecond = 10.0;
    distanceTravelled = 100.0;
    throttle = 0.25;
    dragForce = 120.0;
    mass = 1400.0;
    wheelBase = 2.7;
    road = u"Main";
    distanceAlongRoad = 50.0;
    distanceToLeftBorder = 5.0;
    distanceToRightBorder = 2.0;
    carriagewayWidth = 7.0;
    offsetFromRoadCenter = 1.5;
    laneNumber = 1;
    laneDirection = {1.0f, 0.0f, 0.0f};
}

// The identity goes into the call text, so calls on different objects can be told apart and
// faulted separately, for example with the key "GetIdentity(7)".
std::int64_t TestObject::GetIdentity() {
    journal_->Record("GetIdentity", std::to_string(identity));
    return identity;
}

// ---- car instance

std::int64_t TestCarInstance::GetIdentity() {
    journal_->Record("GetIdentity", std::to_string(state.identity));
    return state.identity;
}

namespace {
// A named object the car yields (model, trailer, road): nil when the state has none or a fault says so.
template <class Named>
Vx::VxPtr<Named> YieldNamed(const JournalPtr& journal, const char* op, const char* label,
                            const std::optional<std::u16string>& name) {
    // Record stands first in the condition, so the call is journaled even when the state has no
    // name to give.
    if (journal->Record(op) || !name) return {};
    // Each call makes a new object, so two results for the same road are different pointers. The
    // label ends up in the object's own calls, as in "GetName(road)".
    return Vx::VxMake<Named>(journal, label, *name);
}
}  // namespace

Vx::VxPtr<Vx::IVxThreeDeeStudio> TestCarInstance::GetModel() {
    return YieldNamed<TestModel>(journal_, "GetModel", "model", state.model);
}

Vx::VxPtr<Vx::IVxThreeDeeStudio> TestCarInstance::GetTrailer() {
    return YieldNamed<TestModel>(journal_, "GetTrailer", "trailer", state.trailer);
}

Vx::VxPtr<Vx::IVxRoad> TestCarInstance::GetRoad() {
    return YieldNamed<TestRoad>(journal_, "GetRoad", "road", state.road);
}

// Defines one getter that yields a plain value: with GetRPM and rpm it becomes a method returning
// Get("GetRPM", state.rpm). #Name makes the journal's operation name match the method name. Get
// copies the field after recording, so a change to state made by a journal observer already shows
// in that call's result.
#define VX_GETTER(Type, Name, field) \
    Type TestCarInstance::Name() { return Get(#Name, state.field); }
VX_GETTER(std::int32_t, GetInstanceID, instanceId)
VX_GETTER(std::u16string, GetDescription, description)
VX_GETTER(Vx::TVxVector3, GetPosition, position)
VX_GETTER(double, GetYawAngle, yawAngle)
VX_GETTER(double, GetPitchAngle, pitchAngle)
VX_GETTER(double, GetRollAngle, rollAngle)
VX_GETTER(Vx::TVxVector3, GetDirection, direction)
VX_GETTER(double, GetRPM, rpm)
VX_GETTER(std::int32_t, GetGearNumber, gearNumber)
VX_GETTER(Vx::TVxVector3, GetSpeedVector, speedVector)
VX_GETTER(double, GetSpeedInKmPerHour, speedInKmPerHour)
VX_GETTER(double, GetSpeedInMetresPerSecond, speedInMetresPerSecond)
VX_GETTER(Vx::TVxVector3, GetLocalAcceleration, localAcceleration)
VX_GETTER(Vx::TVxRotation3, GetRotationalSpeed, rotationalSpeed)
VX_GETTER(Vx::TVxRotation3, GetRotationalAcceleration, rotationalAcceleration)
VX_GETTER(double, GetDistanceTravelled, distanceTravelled)
VX_GETTER(double, GetSteering, steering)
VX_GETTER(float, GetSteeringVelocity, steeringVelocity)
VX_GETTER(float, GetTurningCurvature, turningCurvature)
VX_GETTER(double, GetThrottle, throttle)
VX_GETTER(double, GetBrake, brake)
VX_GETTER(Vx::TVxLightSet, GetLightState, lightState)
VX_GETTER(bool, GetAutomaticControl, automaticControl)
VX_GETTER(double, GetDragForce, dragForce)
VX_GETTER(double, GetMass, mass)
VX_GETTER(double, GetWheelBase, wheelBase)
VX_GETTER(double, GetTrailerAngle, trailerAngle)
VX_GETTER(double, GetTrailerPitchAngle, trailerPitchAngle)
VX_GETTER(double, GetTrailerWheelbase, trailerWheelbase)
VX_GETTER(bool, GetInIntersection, inIntersection)
VX_GETTER(double, GetDistanceAlongRoad, distanceAlongRoad)
VX_GETTER(double, GetDistanceToLeftBorder, distanceToLeftBorder)
VX_GETTER(double, GetDistanceToRightBorder, distanceToRightBorder)
VX_GETTER(double, GetCarriagewayWidth, carriagewayWidth)
VX_GETTER(double, GetOffsetFromRoadCenter, offsetFromRoadCenter)
VX_GETTER(double, GetOffsetFromLaneCenter, offsetFromLaneCenter)
VX_GETTER(double, GetRoadLongitudinalSlope, roadLongitudinalSlope)
VX_GETTER(double, GetRoadLateralSlope, roadLateralSlope)
VX_GETTER(std::int32_t, GetLaneNumber, laneNumber)
VX_GETTER(Vx::TVxVector3, GetLaneDirection, laneDirection)
VX_GETTER(float, GetLaneCurvature, laneCurvature)
#undef VX_GETTER

// ---- scenario event

void TestEvent::AddEntry(std::u16string name, const void* data, std::int32_t size) {
    // The size is kept even when data is null, so an entry can state a size of 4 and have no
    // bytes.
    Entry entry{std::move(name), nullptr, size};
    if (data) {
        // With data present, size must not be negative: the cast would turn it into a huge length.
        entry.data.reset(new std::uint8_t[static_cast<std::size_t>(size)]);
        std::memcpy(entry.data.get(), data, static_cast<std::size_t>(size));
    }
    entries.push_back(std::move(entry));
}

std::vector<std::uint8_t> TestEvent::Bytes(std::size_t index) const {
    // An index out of range throws std::out_of_range.
    const Entry& e = entries.at(index);
    if (!e.data) return {};
    return std::vector<std::uint8_t>(e.data.get(), e.data.get() + e.size);
}

std::int32_t TestEvent::GetPluginEventCount() {
    journal_->Record("GetPluginEventCount");
    return static_cast<std::int32_t>(entries.size());
}

Vx::PluginEventType TestEvent::GetPluginEvent(std::int32_t index) {
    journal_->Record("GetPluginEvent", std::to_string(index));
    // A negative index becomes a very large one in the cast, so it also throws std::out_of_range.
    const Entry& e = entries.at(static_cast<std::size_t>(index));
    // Passes the address of the entry's own buffer. Adding entries may move the Entry but not its
    // buffer; removing the entry frees it.
    return Vx::PluginEventType{e.name, e.data.get(), e.size};
}

// Journals the bytes in decimal: three bytes 1, 0 and 255 under the name N give
// "AddPluginEvent(N,3,[1 0 255])". Null data gives empty brackets with the size as passed.
void TestEvent::AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) {
    std::string bytes;
    for (std::int32_t i = 0; data && i < size; ++i)
        bytes += (i ? " " : "") + std::to_string(static_cast<const std::uint8_t*>(data)[i]);
    journal_->Record("AddPluginEvent", Utf8(name) + "," + std::to_string(size) + ",[" + bytes + "]");
    AddEntry(name, data, size);
}

void TestEvent::RemovePluginEvent(const std::u16string& name) {
    journal_->Record("RemovePluginEvent", Utf8(name));
    // Removing a name that has no entry changes nothing, though the call is still journaled.
    std::erase_if(entries, [&](const Entry& e) { return e.name == name; });
}

// ---- main form and driving context

Vx::VxPtr<Vx::IVxObject> TestDrivingContext::GetDrivenInstance() {
    return NilOr(journal_->Record("GetDrivenInstance"), drivenInstance);
}

Vx::VxPtr<Vx::IVxDrivingContext> TestMainForm::GetDrivingContext() {
    return NilOr<Vx::IVxDrivingContext>(journal_->Record("GetDrivingContext"), drivingContext);
}

void TestMainForm::EnterModalState() {
    journal_->Record("EnterModalState");
    // Goes up only after Record returns, so an enter that raises is not counted. Matched enter and
    // leave calls bring the depth back to 0.
    ++modalDepth;
}

void TestMainForm::LeaveModalState() {
    journal_->Record("LeaveModalState");
    --modalDepth;
}

// ---- log server

void TestLogServer::StartLog(const Vx::TMethod& callback, Vx::TLogExportOptionSet options, double radius) {
    // std::to_string writes the radius with six decimals, so option bits 3 and radius 50 read
    // "StartLog(3,50.000000)".
    journal_->Record("StartLog", std::to_string(options.Bits) + "," + std::to_string(radius));
    startLogArgs.push_back(callback);
    // A callback is held once however often it is started, so a single StopLog ends it;
    // startLogArgs still shows every start that did not raise.
    if (std::find(started.begin(), started.end(), callback) == started.end()) started.push_back(callback);
}

void TestLogServer::StopLog(const Vx::TMethod& callback) {
    journal_->Record("StopLog");
    stopLogArgs.push_back(callback);
    // Stopping a callback that was not started is no error.
    std::erase(started, callback);
}

void TestLogServer::AddLogListeners(std::span<const Vx::TMethod> methods) {
    journal_->Record("AddLogListeners", MethodsText(methods));
    addListenersArgs.emplace_back(methods.begin(), methods.end());
    // A method already listening is not added again, also when it appears twice in the same span.
    for (const auto& m : methods)
        if (std::find(listeners.begin(), listeners.end(), m) == listeners.end()) listeners.push_back(m);
}

void TestLogServer::RemoveLogListeners(std::span<const Vx::TMethod> methods) {
    journal_->Record("RemoveLogListeners", MethodsText(methods));
    removeListenersArgs.emplace_back(methods.begin(), methods.end());
    for (const auto& m : methods) std::erase(listeners, m);
}

void TestLogServer::Report(Vx::IVxObject* object, std::uint8_t kind, double time) {
    // Works on a copy, so a callback may start, stop or change listeners without disturbing the
    // loop. Such changes count from the next Report; a method removed during this one is still
    // called.
    std::vector<Vx::TMethod> all = started;
    for (const auto& m : listeners)
        if (std::find(all.begin(), all.end(), m) == all.end()) all.push_back(m);
    // Value-initialized, so the fields other than Kind do not hold leftover data.
    Vx::TLogInstanceIdInformation info{};
    info.Kind = kind;
    for (const auto& m : all) Vx::CallMethod<Vx::TLogCallback>(m, time, object, info);
}

// ---- application services

Vx::VxPtr<Vx::IVxLogServer> TestApplication::GetLogServer() {
    return NilOr<Vx::IVxLogServer>(journal_->Record("GetLogServer"), logServer);
}

void TestApplication::RegisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) {
    journal_->Record("RegisterEventHandler", std::to_string(eventCode));
    // Unlike the log server's lists, this one keeps duplicates: a handler registered twice for a
    // code is stored twice.
    handlers.emplace_back(eventCode, handler);
}

void TestApplication::UnregisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) {
    journal_->Record("UnregisterEventHandler", std::to_string(eventCode));
    // Looks for the code and handler together and removes the first match only, so each
    // registration needs its own unregistration. A pair that is not found is ignored.
    auto it = std::find(handlers.begin(), handlers.end(), std::pair{eventCode, handler});
    if (it != handlers.end()) handlers.erase(it);
}

void TestApplication::RegisterWaypointCommand(const Vx::TWaypointCommandAttribute& command) {
    journal_->Record("RegisterWaypointCommand", Utf8(Vx::WaypointCommandName(command)));
    waypointCommands.push_back(command);
}

void TestApplication::UnregisterWaypointCommand(const std::u16string& name) {
    journal_->Record("UnregisterWaypointCommand", Utf8(name));
    // Removes every command of that name, even if it was registered more than once.
    std::erase_if(waypointCommands,
                  [&](const Vx::TWaypointCommandAttribute& c) { return Vx::WaypointCommandName(c) == name; });
}

Vx::VxPtr<Vx::IVxMainForm> TestApplication::GetMainForm() {
    return NilOr<Vx::IVxMainForm>(journal_->Record("GetMainForm"), mainForm);
}

std::u16string TestApplication::GetDataFolder() {
    journal_->Record("GetDataFolder");
    return dataFolder;
}

Vx::VxPtr<Vx::IVxUnknown> TestApplication::GetCurrentContext() {
    return NilOr(journal_->Record("GetCurrentContext"), currentContext);
}

// ---- the host

RecordingHost::RecordingHost() : journal(std::make_shared<Journal>()), app(Vx::VxMake<TestApplication>(journal)) {
    // The journal member is declared before app and so is constructed first; app and the objects
    // made here all share it.
    app->logServer = Vx::VxMake<TestLogServer>(journal);
    app->mainForm = Vx::VxMake<TestMainForm>(journal);
    app->mainForm->drivingContext = Vx::VxMake<TestDrivingContext>(journal);
    drivenCar = MakeCar();
    // The same car is held in drivenCar, so changing its state there changes what the plug-in
    // reads from the driving context. A test may replace drivenInstance without losing this car.
    app->mainForm->drivingContext->drivenInstance = drivenCar;
    app->dataFolder = u"data";
    app->currentContext = Vx::VxMake<TestObject>(journal, 0);
    // Installed last, once the whole set of objects is in place.
    Vx::ApplicationServices = Vx::VxPtr<Vx::IVxUnknown>(app.get());
}

// Clears the global whichever host it points to, so two hosts must not overlap in time. The
// plug-in has to be unloaded first if its unloading calls the host.
RecordingHost::~RecordingHost() { Vx::ApplicationServices = nullptr; }

// Identities are not made unique: without a state argument the new car has identity 1, the same as
// the driven car.
Vx::VxPtr<TestCarInstance> RecordingHost::MakeCar(CarState state) {
    return Vx::VxMake<TestCarInstance>(journal, std::move(state));
}

Vx::VxPtr<TestObject> RecordingHost::MakeObject(std::int64_t identity) {
    return Vx::VxMake<TestObject>(journal, identity);
}

Vx::VxPtr<TestEvent> RecordingHost::MakeEvent() { return Vx::VxMake<TestEvent>(journal); }

// Matches on the code alone, whichever handler is registered for it.
bool RecordingHost::HasHandler(std::uint8_t code) const {
    return std::any_of(app->handlers.begin(), app->handlers.end(), [&](const auto& h) { return h.first == code; });
}

}  // namespace TestHost
