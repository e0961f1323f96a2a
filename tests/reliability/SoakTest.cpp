// The soak: examples/soak/soak_drive.json, a long heavy-traffic drive whose logging is switched on
// and off many times by waypoints and scenario events, run through the built vxhost and plug-in.
// Every record the log server reported while logging was on is in a file, in order, none torn.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/e2e/RunHost.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/support/ScratchFolder.h"

namespace Reliability {
namespace {

// A number that the run summary prints after its label.
std::int64_t SummaryNumber(const std::string& output, const std::string& label) {
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(label + ": ([0-9]+)"))) return -1;
    return std::stoll(match[1]);
}

TEST(Soak, EveryReportedRecordOfEveryRunIsInItsFileInOrderAndWhole) {
    constexpr int LoggedCars = 100, OtherObjects = 3;  // kind-0 car instances; kind-0 objects that are not cars
    TestHost::ScratchFolder folder("velomark-soak");
    const E2e::HostRun run = E2e::RunVxhost(folder.Path(), {"run", SOAK_DRIVE, "--data-folder", "data"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::int64_t reports = SummaryNumber(run.output, "Log reports of kind-0 car instances");
    ASSERT_GT(reports, 100000) << run.output;
    EXPECT_EQ(SummaryNumber(run.output, "Exceptions from the plug-in"), 0) << run.output;

    const auto files = E2e::CsvFiles(folder.Path() / "data" / "Log");
    ASSERT_GT(files.size(), 1u);
    std::int64_t records = 0, emptyLines = 0;
    std::map<std::string, double> travelled;  // by car, the distance of its latest record
    for (const auto& file : files) {  // named by their start time, so in the drive's order
        const std::string text = TestHost::FileBytes(file);
        ASSERT_EQ(LogFileFault(text), "") << file;
        std::string backwards;
        ForEachLine(text, [&](std::string_view line, std::size_t index) {
            if (index == 0) return;
            if (line.empty()) {
                ++emptyLines;
                return;
            }
            ++records;
            const std::string car(Field(line, 2));
            const double distance = std::stod(std::string(Field(line, 29)));
            auto [at, fresh] = travelled.try_emplace(car, distance);
            if (!fresh && distance < at->second && backwards.empty())
                backwards = "car " + car + " went back from " + std::to_string(at->second) + " to " +
                            std::to_string(distance) + " at line " + std::to_string(index + 1);
            at->second = distance;
        });
        ASSERT_EQ(backwards, "") << file;
    }
    EXPECT_EQ(records, reports) << "records in the files against the reports of kind-0 car instances";
    EXPECT_EQ(emptyLines, reports / LoggedCars * OtherObjects) << "empty lines for the objects that are not cars";
    EXPECT_EQ(travelled.size(), static_cast<std::size_t>(LoggedCars));
}

}  // namespace
}  // namespace Reliability
