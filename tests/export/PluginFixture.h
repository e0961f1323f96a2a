// The plug-in loaded in-process into the recording test host, with a scratch data folder, and a record
// of it as the log server asks for one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/export/CarRecord.h"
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

}  // namespace ExportTests
