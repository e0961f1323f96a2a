// Drives run through the built plug-in, checked by the files they leave in the data folder.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "export/CsvColumns.h"
#include "tests/e2e/RunHost.h"
#include "tests/support/CsvText.h"

namespace E2e {
namespace {

class DriveLogging : public ::testing::Test {
protected:
    HostRun Run(const nlohmann::json& scenario) {
        folder_.Write("drive.json", scenario.dump(2));
        return RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"});
    }
    std::vector<std::filesystem::path> Files() const { return CsvFiles(folder_.Path() / "data" / "Log"); }
    void WriteReplay(const std::string& text) { folder_.Write("states.jsonl", text); }

    static void ExpectHeader(const std::string& line) {
        EXPECT_EQ(line.rfind("Time,Model,ID,description,position X,", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with("laneDirection Z,laneCurvature,")) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), VelomarkPluginMain::ColumnCount) << line;
    }

    TempFolder folder_;
};

// Traffic beside the driven car: a kind-0 car with a trailer that moves along behind the driven
// car's waypoints, a kind-1 car, and a kind-0 object that is no car instance.
nlohmann::json DriveWithTraffic() {
    nlohmann::json s = SmallDrive();
    s["instances"].push_back({{"id", 2}, {"model", "Van"}, {"road", "Main"}, {"startDistance", 25},
                              {"speedProfile", {{{"time", 0}, {"speed", 36}}}},
                              {"trailer", {{"name", "Caravan"}, {"wheelbase", 4.5}}}});
    s["instances"].push_back({{"id", 3}, {"kind", 1}, {"model", "Bus"}, {"road", "Main"}});
    s["instances"].push_back({{"id", 4}, {"carInstance", false}, {"road", "Main"}});
    return s;
}

TEST_F(DriveLogging, WaypointCommandsOfTheDrivenCarStartAndStopOneFileOfRecords) {
    nlohmann::json s = DriveWithTraffic();
    s["duration"] = 3;
    // The driven car covers 2 m per step: it passes 10 m at step 5 and 30 m at step 15. The van,
    // 1 m per step from 25 m, passes 30 m at step 5 too; its commands are not the driven car's.
    s["roads"][0]["waypoints"] = {{{"name", "on"}, {"distance", 10}, {"commands", {"* LOG START *"}}},
                                  {{"name", "off"}, {"distance", 30}, {"commands", {"* LOG STOP *"}}}};
    const HostRun run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Log_\d{14}_Main_0__\.csv)")))
        << files[0];
    const auto lines = ReadLines(files[0]);
    ASSERT_FALSE(lines.empty());
    ExpectHeader(lines[0]);
    // The time step of the step that passes a waypoint carries out its request, before the log
    // server reports: steps 5 to 14 are logged. Each gives a record of the driven car and the van
    // and an empty line for the object that is no car instance; the kind-1 car is not logged.
    ASSERT_EQ(lines.size(), 1u + 10 * 3) << run.output;
    for (std::size_t i = 1; i < lines.size(); i += 3) {
        const auto car = TestHost::Fields(lines[i]), van = TestHost::Fields(lines[i + 1]);
        ASSERT_EQ(car.size(), VelomarkPluginMain::ColumnCount) << lines[i];
        ASSERT_EQ(van.size(), VelomarkPluginMain::ColumnCount) << lines[i + 1];
        EXPECT_EQ(car[1], "Sedan");
        EXPECT_EQ(car[40], "");
        EXPECT_EQ(car[41], "N/A");
        EXPECT_EQ(van[1], "Van");
        EXPECT_EQ(van[40], "Caravan");
        EXPECT_EQ(van[43], "4.5");
        EXPECT_EQ(car[45], "Main");
        EXPECT_EQ(lines[i + 2], "");
    }
    // The driven car's distance along the road at step 5 and step 14.
    EXPECT_EQ(TestHost::Fields(lines[1])[46], "10");
    EXPECT_EQ(TestHost::Fields(lines[28])[46], "28");
    EXPECT_NE(run.output.find("Log reports of kind-0 car instances: 20"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(files[0].filename().string() + "  31 lines"), std::string::npos) << run.output;
}

TEST_F(DriveLogging, ARecordCarriesTheExactValuesOfAReplayedState) {
    nlohmann::json s = SmallDrive();
    s["instances"][0]["replay"] = "states.jsonl";
    s["scenario"] = {{"name", "replay"}, {"events", {LogEntryEvent(0, 0, 1), LogEntryEvent(0.15, 0, 0)}}};
    WriteReplay(
        R"({"model": "Coupe", "instanceId": 42, "description": "replayed car", "position": [0.1, -2.5, 3],)"
        R"( "yawAngle": 0.1, "pitchAngle": -0.25, "rollAngle": 12.5, "direction": [1, 0, -1], "rpm": 2500.5,)"
        R"( "gearNumber": -1, "speedVector": [1.25, 2, 3], "speedInKmPerHour": 36, "speedInMetresPerSecond": 10,)"
        R"( "localAcceleration": [0.126, 0, 0], "rotationalSpeed": [0.5, 0.25, 0], "rotationalAcceleration": [0, 0, -0.5],)"
        R"( "distanceTravelled": 1234.5678, "steering": -0.3, "steeringVelocity": 0.1, "turningCurvature": 0.001,)"
        R"( "throttle": 0.75, "brake": 0, "lightState": ["BrakeLight", "LowBeam"], "automaticControl": true,)"
        R"( "dragForce": 120, "mass": 1450, "wheelBase": 2.7, "trailer": null, "trailerAngle": 5,)"
        R"( "trailerPitchAngle": 6, "trailerWheelbase": 7, "inIntersection": false, "road": "Quay",)"
        R"( "distanceAlongRoad": 50, "distanceToLeftBorder": 5, "distanceToRightBorder": 2, "carriagewayWidth": 7,)"
        R"( "offsetFromRoadCenter": 1.5, "offsetFromLaneCenter": -0.75, "roadLongitudinalSlope": 0.02,)"
        R"( "roadLateralSlope": 0, "laneNumber": 2, "laneDirection": [0, 1, 0], "laneCurvature": 0.1})"
        "\n"
        R"({"position": [0.2, -2.5, 3], "inIntersection": true, "model": null})"
        "\n");
    const HostRun run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << run.output;
    // The replayed road is the road under the driven car when logging starts.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Log_\d{14}_Quay_0__\.csv)")));
    const auto lines = ReadLines(files[0]);
    ASSERT_EQ(lines.size(), 3u) << run.output;  // header, steps 0 and 1
    const std::string first = TestHost::WithoutTime(lines[1]);
    EXPECT_EQ(first,
              ",Coupe,42,replayed car,0.10,-2.50,3.00,0.1,-0.25,12.5,1.00,0.00,-1.00,2500.5,-1,1.25,2.00,3.00,36,10,"
              "0.13,0.00,0.00,0.50,0.25,0.00,0.00,0.00,-0.50,1234.5678,-0.3,0.100000001490116,0.00100000004749745,"
              "0.75,0,  BrakeLight  LowBeam,Auto,120,1450,2.7,,N/A,N/A,N/A,False,Quay,50,5,2,7,1.5,-0.75,0.02,0,2,"
              "0.00,1.00,0.00,0.100000001490116");
    // The second line gives three getters; the others keep the first line's values.
    const auto second = TestHost::Fields(lines[2]);
    EXPECT_EQ(second[1], "");
    EXPECT_EQ(second[2], "");
    EXPECT_EQ(second[4], "0.20");
    EXPECT_EQ(second[44], "True");
    EXPECT_EQ(second[29], "1234.5678");
}

TEST_F(DriveLogging, NoFileWhenLoggingNeverStarts) {
    nlohmann::json s = DriveWithTraffic();
    // A stop command and a stop entry while logging is off, and commands that the plug-in never
    // registered, start nothing.
    s["roads"][0]["waypoints"] = {{{"name", "w"}, {"distance", 5}, {"commands", {"* LOG STOP *", "* HORN *"}}}};
    s["scenario"] = {{"name", "quiet"}, {"events", {LogEntryEvent(0.2, 0, 0)}}};
    const HostRun run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Files().empty());
    EXPECT_NE(run.output.find("CSV files written: none"), std::string::npos) << run.output;
}

TEST_F(DriveLogging, TwoStartsWithinOneSecondAppendToOneFile) {
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "twice"},
                     {"events", {LogEntryEvent(0, 0, 1), LogEntryEvent(0.2, 0, 0), LogEntryEvent(0.5, 0, 1),
                                 LogEntryEvent(0.8, 0, 0)}}};
    // The file name holds the local time to the second; a run that straddles a second boundary gets
    // two names, so it is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::filesystem::remove_all(folder_.Path() / "data");
        const HostRun run = Run(s);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto files = Files();
        if (files.size() == 2) continue;
        ASSERT_EQ(files.size(), 1u) << run.output;
        const auto lines = ReadLines(files[0]);
        ExpectHeader(lines[0]);
        ASSERT_EQ(lines.size(), 1u + 2 + 3) << run.output;  // steps 0-1, then 5-7
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Time,"); }),
                  1);
        return;
    }
    FAIL() << "every run straddled a second boundary";
}

TEST_F(DriveLogging, AnExceptionFromThePlugInIsReportedAndTheDriveGoesOn) {
    // The data folder lies under a plain file: the export folder cannot be made, so every record
    // fails to be written.
    folder_.Write("blocker", "a file, not a folder");
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "fails"}, {"events", {LogEntryEvent(0.5, 0, 1)}}};
    folder_.Write("drive.json", s.dump());
    const HostRun run = RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "blocker/data"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // Steps 5 to 10 each report the driven car once: six failed records for one cause, written once
    // and then counted at the end of the drive.
    std::vector<std::string> reports;
    for (std::size_t at = run.output.find("vxhost: log report: "); at != std::string::npos;
         at = run.output.find("vxhost: log report: ", at + 1))
        reports.push_back(run.output.substr(at, run.output.find('\n', at) - at));
    ASSERT_EQ(reports.size(), 2u) << run.output;
    EXPECT_EQ(reports[1], reports[0] + " ... and 5 more times") << run.output;
    EXPECT_NE(run.output.find("Exceptions from the plug-in: 6"), std::string::npos) << run.output;
}

TEST_F(DriveLogging, TheSessionFromAScriptedAnswerIsInTheNamesOfLaterFiles) {
    nlohmann::json s = SmallDrive();
    s["duration"] = 2;
    s["roads"][0]["waypoints"] = {{{"name", "profile"}, {"distance", 5}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 7}, {"commands", {"* LOG START *"}}},
                                  {{"name", "profile again"}, {"distance", 15}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "restart"}, {"distance", 17}, {"commands", {"* LOG START *"}}},
                                  {{"name", "off"}, {"distance", 21}, {"commands", {"* LOG STOP *"}}}};
    // The second dialog is closed by its close box: the session stays as it was.
    s["user"] = {{"answers", {{{"text", "ABC-7"}, {"then", "enter"}}, {{"text", "XYZ"}, {"then", "close"}}}}};
    const HostRun run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto files = Files();
    ASSERT_FALSE(files.empty()) << run.output;
    for (const auto& file : files)
        EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(Log_\d{14}_Main_0_ABC-7_\.csv)")))
            << file;
}

// Without an answer left and without a terminal, nobody can answer: the dialog is closed by its
// close box, one line says so, and the session stays empty.
TEST_F(DriveLogging, ADialogWithoutAnswerOrTerminalIsClosedByItsCloseBox) {
    nlohmann::json s = SmallDrive();
    s["roads"][0]["waypoints"] = {{{"name", "profile"}, {"distance", 5}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 7}, {"commands", {"* LOG START *"}}}};
    const HostRun run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string note = "vxhost: the dialog \"Session Config\" had no scripted answer and there is no terminal to "
                             "ask on: closed by its close box\n";
    const auto at = run.output.find(note);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(note, at + 1), std::string::npos) << run.output;
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Log_\d{14}_Main_0__\.csv)"))) << files[0];
}

}  // namespace
}  // namespace E2e
