// The plug-in loaded in-process into the recording test host, with a scratch data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PluginAccess.h"
#include "RecordingHost.h"
#include "ScratchFolder.h"
#include "platform/Paths.h"

namespace ExportTests {

using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

class PluginFixture : public testing::Test {
protected:
    PluginFixture() {
        host.app->dataFolder = folder.Path().u16string();
        VelomarkPluginMain::LoadPlugin();
        host.journal->Clear();
    }
    ~PluginFixture() override {
        host.journal->ClearFaults();
        VelomarkPluginMain::UnloadPlugin();
    }

    VelomarkPluginMain::TVelomarkPlugin& plugin() { return *VelomarkPluginMain::VelomarkPlugin; }
    void Log(Vx::IVxObject* object, std::uint8_t kind = 0) {
        Vx::TLogInstanceIdInformation info{};
        info.Kind = kind;
        info.InstanceIndex = 3;
        A::OnInstanceLog(plugin(), 12.0, object, info);
    }

    TestHost::RecordingHost host;
    TestHost::ScratchFolder folder{"velomark-export"};
};

inline const std::string LB(Platform::LineBreak);

// The header line as users' scripts know it, without its line break.
inline const std::string Header =
    "Time,Model,ID,description,position X,position Y,position Z,yawAngle,pitchAngle,rollAngle,direction X,"
    "direction Y,direction Z,RPM,gearNumber,speedVectInMetresPerSecond X,speedVectInMetresPerSecond Y,"
    "speedVectInMetresPerSecond Z,speedInKmPerHour,speedInMetresPerSecond,localAccelInMetresPerSecond2 X,"
    "localAccelInMetresPerSecond2 Y,localAccelInMetresPerSecond2 Z,rotSpeedInRadsPerSecond Yaw,"
    "rotSpeedInRadsPerSecond Pitch,rotSpeedInRadsPerSecond Roll,rotAccelInRadsPerSecond Yaw,"
    "rotAccelInRadsPerSecond Pitch,rotAccelInRadsPerSecond Roll,distanceTravelled,steering,steeringVelocity,"
    "turningCurvature,throttle,brake,lightState,automaticControl,dragForce,mass,wheelBase,trailer,trailerAngle,"
    "trailerPitchAngle,trailerWheelbase,inIntersection,road,distanceAlongRoad,distanceToLeftBorder,"
    "distanceToRightBorder,carriagewayWidth,offsetFromRoadCenter,offsetFromLaneCenter,roadLongitudinalSlope,"
    "roadLateralSlope,laneNumber,laneDirection X,laneDirection Y,laneDirection Z,laneCurvature,";

// The record of the recording host's default car after its "Time" column, from the first comma on.
inline const std::string DefaultCarRecord =
    ",Sedan,7,test car,1.00,2.00,3.00,0.5,0,0,1.00,0.00,0.00,1500,3,10.00,0.00,0.00,36,10,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0.00,0.00,0.00,100,0,0,0,0.25,0,,Manual,120,1400,2.7,,N/A,N/A,N/A,False,Main,50,5,2,7,1.5,0,0,0,1,"
    "1.00,0.00,0.00,0";

inline std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace ExportTests
