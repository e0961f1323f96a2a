// The metadata file beside each log file, as drives through the built host and plug-in leave it:
// one entry per run, its start on the test's own UTC and monotonic clocks, its stop exactly when it
// stopped in order, also with several hosts logging into one name and with a host killed mid-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "sim/files/Files.h"
#include "tests/e2e/RunHost.h"
#include "tests/support/CsvText.h"
#include "tests/support/LogCommandEventName.h"
#include "tests/support/TestClocks.h"

#if !defined(_WIN32)
#  include <csignal>
#  include <sys/wait.h>
#  include <chrono>
#  include <thread>
#endif

namespace E2e {
namespace {

namespace fs = std::filesystem;

// Read through the system's calls as the plug-in makes them: on Windows a folder past 260
// characters is reached only in the extended-length form.
nlohmann::json Metadata(const fs::path& csv) {
    fs::path json = csv;
    json.replace_extension(".json");
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = 0;
    if (calls.openSized(Platform::ToNativePath(json.u16string()), Platform::OpenMode::Read, handle, length) != 0)
        return nullptr;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::size_t got = 0;
    const int error = calls.readAt(handle, 0, text.data(), text.size(), got);
    static_cast<void>(calls.close(handle));
    if (error != 0 || got != text.size()) return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

double Time(const std::string& line) { return std::stod(TestHost::Fields(line)[0]); }

// The clocks read by the test just before and just after a drive.
struct Around {
    std::int64_t utcBefore, utcAfter;
    double monotonicBefore, monotonicAfter;
};

template <typename Drive>
Around ReadAround(Drive&& drive) {
    Around a{};
    a.utcBefore = TestHost::UtcMicrosecondsNow();
    a.monotonicBefore = TestHost::MonotonicSecondsNow();
    drive();
    a.monotonicAfter = TestHost::MonotonicSecondsNow();
    a.utcAfter = TestHost::UtcMicrosecondsNow();
    return a;
}

// What every run that stopped in order must show against the drive's own clock readings and the
// log file's lines.
void ExpectRun(const nlohmann::json& run, const Around& around, const std::vector<std::string>& lines) {
    ASSERT_TRUE(run.is_object()) << run;
    const auto startUtc = TestHost::IsoUtcMicroseconds(run.value("startUtc", ""));
    const auto startLocal = TestHost::IsoLocalMicroseconds(run.value("startLocal", ""));
    ASSERT_TRUE(startUtc && startLocal) << run;
    EXPECT_EQ(*startLocal, *startUtc) << "the local start is the same instant";
    EXPECT_GE(*startUtc, around.utcBefore);
    EXPECT_LE(*startUtc, around.utcAfter);
    const double monotonicStart = run.value("monotonicStart", 0.0);
    EXPECT_GE(monotonicStart, around.monotonicBefore);
    EXPECT_LE(monotonicStart, around.monotonicAfter);
    // Both clocks measure the same span from the test's readings to the start: the pair maps
    // counter to UTC far better than this bound (the test's own two readings are microseconds apart).
    const double onUtc = static_cast<double>(*startUtc - around.utcBefore) * 1e-6;
    EXPECT_NEAR(onUtc, monotonicStart - around.monotonicBefore, 2e-3) << run;
    EXPECT_GT(run.value("counterFrequency", 0), 0);

    const auto startLine = run.value("startLine", 0);
    ASSERT_GE(startLine, 2);
    ASSERT_LE(static_cast<std::size_t>(startLine), lines.size()) << "the run's first record is in the file";
    const double first = Time(lines[static_cast<std::size_t>(startLine) - 1]) + monotonicStart;
    EXPECT_GE(first, around.monotonicBefore);
    EXPECT_LE(first, around.monotonicAfter);

    ASSERT_TRUE(run.contains("stopUtc") && run.contains("stopTime")) << run;
    const auto stopUtc = TestHost::IsoUtcMicroseconds(run["stopUtc"].get<std::string>());
    ASSERT_TRUE(stopUtc);
    EXPECT_GE(*stopUtc, *startUtc);
    EXPECT_LE(*stopUtc, around.utcAfter);
    EXPECT_GE(run["stopTime"].get<double>(), Time(lines[static_cast<std::size_t>(startLine) - 1]));
}

class LogMetadata : public ::testing::Test {
protected:
    HostRun Run(const nlohmann::json& scenario) {
        folder_.Write("drive.json", scenario.dump(2));
        return RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"});
    }
    std::vector<fs::path> Files() const { return CsvFiles(folder_.Path() / "data" / "Log"); }

    TempFolder folder_;
};

struct StartedBy {
    const char* label;
    nlohmann::json (*drive)();
};

void PrintTo(const StartedBy& startedBy, std::ostream* out) { *out << startedBy.label; }

nlohmann::json ByWaypoint() {
    nlohmann::json s = SmallDrive();
    s["duration"] = 3;
    s["roads"][0]["waypoints"] = {{{"name", "who"}, {"distance", 4}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 10}, {"commands", {"* LOG START *"}}},
                                  {{"name", "off"}, {"distance", 30}, {"commands", {"* LOG STOP *"}}}};
    s["user"] = {{"answers", {{{"text", "P-07 Zoë/1"}, {"then", "enter"}}}}};
    return s;
}

nlohmann::json ByEvent() {
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "timed"}, {"events", {LogEntryEvent(0.1, 1, 0), LogEntryEvent(0.2, 0, 1), LogEntryEvent(0.6, 0, 0)}}};
    s["user"] = {{"answers", {{{"text", "P-07 Zoë/1"}, {"then", "enter"}}}}};
    return s;
}

class StartedRuns : public LogMetadata, public ::testing::WithParamInterface<StartedBy> {};

TEST_P(StartedRuns, ListOneRunWithItsStartOnBothClocksAndItsStop) {
    HostRun run;
    const Around around = ReadAround([&] { run = Run(GetParam().drive()); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << run.output;
    const nlohmann::json m = Metadata(files[0]);
    ASSERT_TRUE(m.is_object()) << "no metadata beside " << files[0];
    EXPECT_EQ(m["format"], "velomark-log-metadata");
    EXPECT_EQ(m["formatVersion"], 1);
    EXPECT_EQ(m["plugin"], nlohmann::json({{"title", "Velomark Plugin"}, {"version", "14.1.0"}, {"vendor", "KORVEL Co., Ltd."}}));
    EXPECT_EQ(m["csv"], Utf8(files[0].filename()));
    EXPECT_EQ(m["road"], "Main");
    EXPECT_EQ(m["driverIndex"], 0);
    EXPECT_EQ(m["session"], "P-07 Zoë/1") << "the session as entered, not its file-name form";
    ASSERT_EQ(m["runs"].size(), 1u) << m;
    EXPECT_EQ(m["runs"][0]["startLine"], 2);
    ExpectRun(m["runs"][0], around, ReadLines(files[0]));
    EXPECT_NE(run.output.find(Utf8(fs::path(files[0]).replace_extension(".json").filename())), std::string::npos)
        << "the summary names the metadata file:\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(, StartedRuns, ::testing::Values(StartedBy{"Waypoint", ByWaypoint}, StartedBy{"Event", ByEvent}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(LogMetadata, TwoRunsInOneSecondShareTheFileAndBothAreListedInOrder) {
    nlohmann::json s = SmallDrive();
    s["duration"] = 0.5;
    s["scenario"] = {{"name", "twice"},
                     {"events", {LogEntryEvent(0, 0, 1), LogEntryEvent(0.15, 0, 0), LogEntryEvent(0.2, 0, 1),
                                 LogEntryEvent(0.35, 0, 0)}}};
    folder_.Write("drive.json", s.dump(2));
    Around around{};
    // A drive that straddles a second makes two files; it is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::remove_all(folder_.Path() / "data");
        around = ReadAround([&] {
            ASSERT_EQ(RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}).exitCode, 0);
        });
        if (Files().size() == 1) break;
    }
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const auto lines = ReadLines(files[0]);
    const nlohmann::json m = Metadata(files[0]);
    ASSERT_EQ(m["runs"].size(), 2u) << m;
    EXPECT_EQ(m["runs"][0]["startLine"], 2);
    EXPECT_EQ(m["runs"][1]["startLine"], 4) << "each run logs the steps at 0 and 0.1 s after its start";
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& run : m["runs"]) ExpectRun(run, around, lines);
    EXPECT_LE(Time(lines[2]), m["runs"][0]["stopTime"].get<double>());
    EXPECT_LT(m["runs"][0]["monotonicStart"].get<double>() + m["runs"][0]["stopTime"].get<double>(),
              m["runs"][1]["monotonicStart"].get<double>());
}

// Road and session names that need more than one code page, in a data folder deep enough that the
// files' full names pass 260 characters: the metadata holds the names as given, in UTF-8, beside a
// file whose name holds their file-name forms.
TEST_F(LogMetadata, NamesOfEveryScriptInALongDataFolderAreKeptAsGiven) {
    const std::string road = "Quai Zoé 日誌 🚗", session = "Журнал: 7";
    fs::path data = folder_.Path() / VxHost::Utf8Path("Daten Zoë");
    for (char c = 'a'; c < 'g'; ++c) data /= "folder_" + std::string(40, c);
    nlohmann::json s = SmallDrive();
    s["roads"][0]["name"] = road;
    s["instances"][0]["road"] = road;
    s["scenario"] = {{"name", "names"}, {"events", {LogEntryEvent(0.1, 1, 0), LogEntryEvent(0.2, 0, 1), LogEntryEvent(0.6, 0, 0)}}};
    s["user"] = {{"answers", {{{"text", session}, {"then", "enter"}}}}};
    folder_.Write("drive.json", s.dump(2));
    const HostRun run = RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", VxHost::PathText(data)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("    metadata: Log_"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(", 1 run (1 stopped in order)"), std::string::npos) << run.output;
    const auto listed = run.output.find("CSV files written:\n  ");
    ASSERT_NE(listed, std::string::npos) << run.output;
    const auto end = run.output.find(".csv  ", listed);
    ASSERT_NE(end, std::string::npos) << run.output;
    const fs::path csv = VxHost::Utf8Path(run.output.substr(listed + 21, end + 4 - listed - 21));
    ASSERT_GT(VxHost::PathText(csv).size(), 300u);
    const nlohmann::json m = Metadata(csv);
    ASSERT_TRUE(m.is_object()) << VxHost::PathText(csv);
    EXPECT_EQ(m["road"], road);
    EXPECT_EQ(m["session"], session);
    EXPECT_EQ(m["csv"], Utf8(csv.filename()));
    ASSERT_EQ(m["runs"].size(), 1u);
    EXPECT_TRUE(m["runs"][0].contains("stopTime"));
}

// Every run tells what started it and what stopped it, as far as the plug-in knows: the waypoint
// command or the scenario event's entry with its name, the end of driving, the scenario's stop, the
// plug-in's unload at the drive's end, and another start of logging.
TEST_F(LogMetadata, EachRunSaysWhatStartedAndWhatStoppedIt) {
    using J = nlohmann::json;
    const J waypoint = {{"kind", "waypointCommand"}, {"text", "* LOG START *"}};
    const J event = {{"kind", "scenarioEvent"}, {"text", TestHost::LogCommandEventNameUtf8}};
    const auto started = [](double at) {
        J s = SmallDrive();
        s["scenario"] = {{"name", "causes"}, {"events", {LogEntryEvent(at, 0, 1)}}};
        return s;
    };
    J byWaypoint = ByWaypoint();
    J byEvent = started(0.1);
    byEvent["scenario"]["events"].push_back(LogEntryEvent(0.5, 0, 0));
    J endOfDriving = started(0.1);
    endOfDriving["user"] = {{"stopDriving", 0.5}};
    J scenarioStopped = started(0.1);
    scenarioStopped["scenario"]["states"] = {{{"time", 0.5}, {"state", 0}}};
    J restarted = started(0.1);
    restarted["scenario"]["events"].push_back(LogEntryEvent(0.4, 0, 1));
    const struct {
        const char* label;
        J drive;
        std::vector<std::pair<J, J>> causes;  // of each run in the order they started
    } cases[] = {
        {"waypoint commands", byWaypoint, {{waypoint, {{"kind", "waypointCommand"}, {"text", "* LOG STOP *"}}}}},
        {"scenario events", byEvent, {{event, event}}},
        {"the end of driving", endOfDriving, {{event, {{"kind", "endOfDriving"}}}}},
        {"the scenario stopped", scenarioStopped, {{event, {{"kind", "scenarioStopped"}}}}},
        {"the unload at the drive's end", started(0.1), {{event, {{"kind", "unload"}}}}},
        {"a second start", restarted, {{event, {{"kind", "startWhileLogging"}}}, {event, {{"kind", "unload"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder_.Path() / "data");
        const HostRun run = Run(c.drive);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<J> runs;
        for (const fs::path& csv : Files()) {
            const J m = Metadata(csv);
            for (const J& entry : m["runs"]) runs.push_back(entry);
        }
        std::sort(runs.begin(), runs.end(),
                  [](const J& a, const J& b) { return a["monotonicStart"].get<double>() < b["monotonicStart"].get<double>(); });
        ASSERT_EQ(runs.size(), c.causes.size()) << run.output << c.drive.dump();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i]["startCause"], c.causes[i].first) << runs[i];
            EXPECT_EQ(runs[i]["stopCause"], c.causes[i].second) << runs[i];
            EXPECT_TRUE(runs[i].contains("stopUtc")) << runs[i];
        }
    }
}

// A start and a stop with no record between them (one event holding both entries, a start stopped
// in its own step): nothing is listed, and no metadata file stands without its log; a run that
// writes afterwards is listed alone.
TEST_F(LogMetadata, ARunThatWroteNothingIsNotListedAndLeavesNoFile) {
    using J = nlohmann::json;
    J drive = SmallDrive();
    J both = LogEntryEvent(0.1, 0, 1);
    both["entries"].push_back(LogEntryEvent(0.1, 0, 0)["entries"][0]);
    drive["scenario"] = {{"name", "nothing"}, {"events", {both}}};
    const HostRun run = Run(drive);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(!fs::exists(folder_.Path() / "data" / "Log") || fs::is_empty(folder_.Path() / "data" / "Log"))
        << "something was left: " << run.output;

    drive["scenario"]["events"].push_back(LogEntryEvent(0.3, 0, 1));
    const HostRun then = Run(drive);
    ASSERT_EQ(then.exitCode, 0) << then.output;
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << then.output;
    const nlohmann::json m = Metadata(files[0]);
    ASSERT_EQ(m["runs"].size(), 1u) << m;
    EXPECT_EQ(m["runs"][0]["startLine"], 2);
    EXPECT_EQ(ReadLines(files[0]).size(), 1u + 8u) << "the steps at 0.3 to 1 s";
}

#if !defined(_WIN32)
// The host's zone, an offset with seconds among them: the local start names the start's instant,
// with the zone's offset to the nearest minute.
TEST_F(LogMetadata, TheLocalStartIsTheSameInstantInEveryZone) {
    const struct {
        const char* tz;
        const char* offset;  // as startLocal ends
    } zones[] = {{"UTC0", "+00:00"}, {"XXX-5:45:30", "+05:46"}, {"YYY+3:30:29", "-03:30"}, {"Asia/Kathmandu", "+05:45"}};
    folder_.Write("drive.json", ByEvent().dump());
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.tz);
        fs::remove_all(folder_.Path() / "data");
        HostRun run;
        const Around around = ReadAround([&] {
            run = RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}, std::string("TZ=") + zone.tz + " ");
        });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto files = Files();
        ASSERT_EQ(files.size(), 1u) << run.output;
        const nlohmann::json m = Metadata(files[0]);
        ASSERT_EQ(m["runs"].size(), 1u) << m;
        const std::string local = m["runs"][0]["startLocal"];
        EXPECT_TRUE(local.ends_with(zone.offset)) << local;
        ExpectRun(m["runs"][0], around, ReadLines(files[0]));
    }
}

// Three hosts started together, each with one run into the same name: each run is listed once.
TEST_F(LogMetadata, ThreeHostsLoggingIntoOneNameEachListTheirRunOnce) {
    constexpr int Hosts = 3;
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "together"}, {"events", {LogEntryEvent(0, 0, 1), LogEntryEvent(0.5, 0, 0)}}};
    folder_.Write("drive.json", s.dump());
    for (int attempt = 0; attempt < 5; ++attempt) {
        fs::remove_all(folder_.Path() / "data");
        std::vector<int> pids;
        for (int h = 0; h < Hosts; ++h)
            pids.push_back(StartVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"},
                                       folder_.Path() / ("out" + std::to_string(h) + ".txt")));
        for (const int pid : pids) {
            ASSERT_GT(pid, 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        if (Files().size() == 1) break;
    }
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << "the hosts never met in one second";
    const auto lines = ReadLines(files[0]);
    const nlohmann::json m = Metadata(files[0]);
    ASSERT_EQ(m["runs"].size(), static_cast<std::size_t>(Hosts)) << m;
    std::set<double> starts;
    for (const auto& run : m["runs"]) {
        EXPECT_TRUE(run.contains("stopUtc") && run.contains("stopTime")) << run;
        starts.insert(run["monotonicStart"].get<double>());
    }
    EXPECT_EQ(starts.size(), static_cast<std::size_t>(Hosts)) << "a run listed twice";
    EXPECT_EQ(lines.size(), 1u + Hosts * 5u) << "each host logs steps 0 to 4";
    for (const auto& entry : fs::directory_iterator(files[0].parent_path()))
        EXPECT_TRUE(entry.path().extension() == ".csv" || entry.path().extension() == ".json") << entry.path();
}

// A host killed while logging leaves its run without stop fields in a whole file; the next host's
// run is listed with its stop.
TEST_F(LogMetadata, AHostKilledMidRunLeavesItsRunWithoutStopAndTheNextRunIsListedWhole) {
    nlohmann::json s = SmallDrive();
    s["duration"] = 60;
    s["scenario"] = {{"name", "long"}, {"events", {LogEntryEvent(0, 0, 1)}}};
    folder_.Write("long.json", s.dump());
    const int pid = StartVxhost(folder_.Path(), {"run", "long.json", "--data-folder", "data", "--realtime"},
                                folder_.Path() / "killed.txt");
    ASSERT_GT(pid, 0);
    nlohmann::json killed;
    for (int wait = 0; wait < 500 && !killed.is_object(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const auto files = Files(); !files.empty() && ReadLines(files[0]).size() > 3) killed = Metadata(files[0]);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(killed.is_object()) << "the killed host never listed its run";
    const auto killedFiles = Files();
    ASSERT_EQ(killedFiles.size(), 1u);
    const nlohmann::json left = Metadata(killedFiles[0]);
    ASSERT_EQ(left["runs"].size(), 1u) << left;
    EXPECT_FALSE(left["runs"][0].contains("stopUtc"));
    EXPECT_FALSE(left["runs"][0].contains("stopTime"));

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next run's file is a new one
    const HostRun next = Run(ByEvent());
    ASSERT_EQ(next.exitCode, 0) << next.output;
    const auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    const nlohmann::json later = Metadata(files[0] == killedFiles[0] ? files[1] : files[0]);
    ASSERT_EQ(later["runs"].size(), 1u) << later;
    EXPECT_TRUE(later["runs"][0].contains("stopUtc"));
    EXPECT_EQ(Metadata(killedFiles[0]), left) << "the killed host's metadata is left as it was";
}
#endif

}  // namespace
}  // namespace E2e
