// The plug-in loaded in-process into the recording test host, with a scratch data folder, and a record
// of it as the log server asks for one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/CsvText.h"
#include "tests/support/PluginInProcess.h"

namespace ExportTests {

using TestHost::A;

class PluginFixture : public testing::Test, protected TestHost::PluginInProcess {
protected:
    PluginFixture() : PluginInProcess({.scratchDataFolder = "velomark-export"}) {}

    void Log(Vx::IVxObject* object, std::uint8_t kind = 0) {
        Vx::TLogInstanceIdInformation info{};
        info.Kind = kind;
        info.InstanceIndex = 3;
        A::OnInstanceLog(plugin(), 12.0, object, info);
    }
};

// The log file's text as the export tests take it apart.
using TestHost::Fields;
using TestHost::Header;
using TestHost::Line;
using TestHost::Split;

// The record of the recording host's default car after its "Time" column, from the first comma on.
inline const std::string DefaultCarRecord =
    ",Sedan,7,test car,1.00,2.00,3.00,0.5,0,0,1.00,0.00,0.00,1500,3,10.00,0.00,0.00,36,10,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0.00,0.00,0.00,100,0,0,0,0.25,0,,Manual,120,1400,2.7,,N/A,N/A,N/A,False,Main,50,5,2,7,1.5,0,0,0,1,"
    "1.00,0.00,0.00,0";

}  // namespace ExportTests
