// The export folder and the file names: the pieces, the road's fallback at each missing link, and
// two starts in one second sharing one file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PluginFixture.h"
#include "platform/LocalClock.h"

namespace {

using namespace ExportTests;
using testing::ElementsAre;

Platform::LocalDateTime clockTime{2021, 3, 3, 14, 5, 9, 250};

class ExportPath : public PluginFixture {
protected:
    std::u16string Name() { return A::GetCurrentFileNameWithPath(plugin()); }
    std::u16string Folder() const {
        return host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log" +
               std::u16string(Platform::PathSeparator);
    }
    Platform::ScopedLocalClock clock{[] { return clockTime; }};
};

TEST_F(ExportPath, CreateExportPathMakesTheLogFolderAndMissingParents) {
    host.app->dataFolder = (folder.Path() / "missing" / "data").u16string();
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "missing" / "data" / "Log"));
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()"));

    std::ofstream(folder.Path() / "missing" / "data" / "Log" / "kept.csv") << "x";
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "missing" / "data" / "Log" / "kept.csv"));
}

TEST_F(ExportPath, AFolderThatCannotBeMadeIsNotReported) {
    std::ofstream(folder.Path() / "file") << "x";
    host.app->dataFolder = (folder.Path() / "file").u16string();
    EXPECT_NO_THROW(A::CreateExportPath(plugin()));
}

TEST_F(ExportPath, TheNameJoinsFolderTimeRoadIndexAndSession) {
    plugin().driverProfile.session = u"ABC";
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_Main_0_ABC_.csv");
    EXPECT_THAT(host.journal->Calls(),
                ElementsAre("GetDataFolder()", "GetMainForm()", "GetDrivingContext()", "GetMainForm()",
                            "GetDrivingContext()", "GetDrivenInstance()", "GetMainForm()", "GetDrivingContext()",
                            "GetDrivenInstance()", "GetRoad()", "GetRoad()", "GetName(road)"));

    plugin().driverProfile.session.clear();
    clockTime = {999, 1, 2, 3, 4, 5, 0};
    EXPECT_EQ(Name(), Folder() + u"Log_09990102030405_Main_0__.csv");
    clockTime = {2021, 3, 3, 14, 5, 9, 250};
}

TEST_F(ExportPath, RoadNamesAndSessionsAreInsertedUnchanged) {
    host.drivenCar->state.road = u"Route 66, north/\u00E9";
    plugin().driverProfile.session = u" a*b ";
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_Route 66, north/\u00E9_0_ a*b _.csv");

    host.app->dataFolder += Platform::PathSeparator;
    EXPECT_EQ(Name().find(host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log"), 0u)
        << "a data folder that ends with a separator gives two in a row";
}

TEST_F(ExportPath, EachMissingLinkToTheRoadGivesRoad) {
    const std::u16string road = u"Log_20210303140509_Road_0__.csv";
    const auto nameEnds = [&](const char* why) { EXPECT_EQ(Name(), Folder() + road) << why; };

    host.drivenCar->state.road.reset();
    nameEnds("a car on no road");
    host.drivenCar->state.road = u"Main";

    host.journal->SetFault("GetRoad", TestHost::Fault::Nil, 2);
    nameEnds("a road that is gone when asked again");

    host.drivingContext()->drivenInstance = host.MakeObject(1);
    nameEnds("a driven object that is no car instance");

    host.drivingContext()->drivenInstance = nullptr;
    nameEnds("no driven object");

    host.mainForm()->drivingContext = nullptr;
    host.journal->Clear();
    nameEnds("no driving context");
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()", "GetMainForm()", "GetDrivingContext()"));

    host.app->mainForm = nullptr;
    nameEnds("no main form");
}

TEST_F(ExportPath, TwoStartsInOneSecondAppendToOneFileWithOneHeader) {
    const auto start = [&] {
        A::CreateExportPath(plugin());
        A::p_currentFileName(plugin()) = Name();
    };
    start();
    Log(host.drivenCar.get());
    const std::u16string first = A::p_currentFileName(plugin());
    start();
    ASSERT_EQ(A::p_currentFileName(plugin()), first);
    Log(host.drivenCar.get());

    const auto lines = Split(TestHost::FileBytes(std::filesystem::path(first)), LB);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_NE(lines[2], Header);
}

}  // namespace
