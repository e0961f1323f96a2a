// A record written through export/ alone, with no plug-in object in the process: the file's header
// and a stand-in car's record, the same text the plug-in's record tests expect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "export/CsvExport.h"
#include "platform/PerformanceCounter.h"
#include "tests/export/CarRecord.h"
#include "tests/support/CsvText.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace {

TEST(RecordAlone, AStandInCarGivesTheHeaderThenItsRecordAndTheNextRecordAppends) {
    const TestHost::ScratchFolder folder("velomark-record-alone");
    const std::u16string file = (folder.Path() / "Log_20210303140509_Main_0_ABC_.csv").u16string();
    const auto journal = std::make_shared<TestHost::Journal>();
    const auto car = Vx::VxMake<TestHost::TestCarInstance>(journal, TestHost::CarState{});

    const std::int64_t start = Platform::ReadPerformanceCounter();
    VelomarkPluginMain::AppendRecord(file, car.get(), start, Platform::PerformanceFrequency());
    VelomarkPluginMain::AppendRecord(file, car.get(), start, Platform::PerformanceFrequency());

    const auto lines = TestHost::Lines(TestHost::FileBytes(folder.Path() / "Log_20210303140509_Main_0_ABC_.csv"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], TestHost::Header);
    EXPECT_EQ(TestHost::Utf8(VelomarkPluginMain::FileHeader()), TestHost::Header);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(TestHost::WithoutTime(lines[i]), ExportTests::DefaultCarRecord) << "record " << i;
        EXPECT_GE(std::stod(lines[i].substr(0, lines[i].find(','))), 0.0) << "Time counts from the start";
    }
}

}  // namespace
