// Host texts that a CSV reader or a file system would trip over, through vxhost and the built
// plug-in, read back as analysts read the files; and export folders the plug-in cannot make.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "export/CsvColumns.h"
#include "tests/e2e/RunHost.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace E2e {
namespace {

using VelomarkPluginMain::ColumnCount;

#if !defined(_WIN32)

// Under root the permission checks do not apply: vxhost then runs as the unprivileged "nobody".
std::string AsUser() { return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

// What Python's csv module and pandas read from a file, as read_log.py prints it.
nlohmann::json ReadWithPython(const std::filesystem::path& file, const std::string& encoding) {
    std::string quoted = "'";  // in single quotes, which keep every character but themselves
    for (const char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string command = "/usr/bin/python3 '" READ_LOG_SCRIPT "' " + quoted + "' " + encoding;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return nlohmann::json::parse(output, nullptr, false);
}

const std::string Model = "Sedan \"GT\", 2.0";
const std::string Description = "driven car, caf\u00E9 \"Nord\"\r\nsecond line";
const std::string Trailer = "Caravan,\n2 axles";
const std::string Road = "Caf\u00E9 \"A1/E40\", north\nend";

// A drive on a road with a hostile name, its car's texts hostile too, and a session typed with "/"
// in the dialog before logging starts.
nlohmann::json HostileDrive() {
    nlohmann::json s = SmallDrive();
    s["roads"][0]["name"] = Road;
    s["instances"][0]["road"] = Road;
    s["instances"][0]["model"] = Model;
    s["instances"][0]["description"] = Description;
    s["instances"][0]["trailer"] = {{"name", Trailer}, {"wheelbase", 4.5}};
    s["roads"][0]["waypoints"] = {{{"name", "profile"}, {"distance", 3}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 5}, {"commands", {"* LOG START *"}}}};
    s["user"] = {{"answers", {{{"text", "a/b: \"c\""}, {"then", "ok"}}}}};
    return s;
}

// Without any locale variable, in a UTF-8 locale and in an ISO-8859-1 one, every record reads back
// in Python's csv module and in pandas with a value for each column as the host gave them, in a
// file named with the road and session in the export folder.
TEST(HostileTexts, EveryRecordReadsBackWithItsValuesInEveryLocale) {
    const struct {
        const char* environment;
        const char* encoding;
    } cases[] = {{"env -i ", "utf-8"}, {"env -i LANG=C.UTF-8 ", "utf-8"}, {"env -i LANG=de_DE.ISO-8859-1 ", "latin-1"}};
    for (const auto& c : cases) {
        TempFolder folder;
        folder.Write("drive.json", HostileDrive().dump());
        const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, c.environment);
        ASSERT_EQ(run.exitCode, 0) << c.environment << run.output;
        const auto files = CsvFiles(folder.Path() / "data" / "Log");
        ASSERT_EQ(files.size(), 1u) << c.environment << run.output;
        EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                     std::regex("Log_\\d{14}_Caf\u00E9 \"A1_E40\", north_end_0_a_b: \"c\"_\\.csv")))
            << files[0];

        std::smatch counted;
        ASSERT_TRUE(std::regex_search(run.output, counted, std::regex(R"(Log reports of kind-0 car instances: (\d+))")));
        const std::size_t reports = std::stoul(counted[1]);
        ASSERT_GT(reports, 0u) << run.output;

        const nlohmann::json read = ReadWithPython(files[0], c.encoding);
        ASSERT_TRUE(read.is_object()) << "read_log.py failed on " << files[0];
        for (const char* reader : {"csv", "pandas"}) {
            if (read[reader].is_null()) {
                ADD_FAILURE() << "pandas is not installed for /usr/bin/python3";
                continue;
            }
            const auto& header = read[reader]["header"];
            ASSERT_EQ(header.size(), ColumnCount + 1) << reader << ": the names and the empty one after the final comma";
            const auto& records = read[reader]["records"];
            ASSERT_EQ(records.size(), reports) << reader << " " << c.environment;
            for (const auto& record : records) {
                ASSERT_GE(record.size(), ColumnCount) << reader << " " << record.dump();
                EXPECT_TRUE(record.size() == ColumnCount || record[ColumnCount] == "" || record[ColumnCount].is_null())
                    << reader << record.dump();
                EXPECT_EQ(record[1], Model) << reader << " " << c.environment;
                EXPECT_EQ(record[2], "1") << reader;
                EXPECT_EQ(record[3], Description) << reader << " " << c.environment;
                EXPECT_EQ(record[40], Trailer) << reader;
                EXPECT_EQ(record[43], "4.5") << reader;
                EXPECT_EQ(record[45], Road) << reader << " " << c.environment;
                EXPECT_EQ(record[ColumnCount - 1], "0") << reader << ": the last column is in its place";
            }
        }
    }
}

// A data folder the plug-in cannot make its export folder in: the drive goes on, and the records'
// failure names the export folder and the system's reason, not a missing file.
TEST(HostileTexts, AnExportFolderThatCannotBeMadeIsReportedWithItsReason) {
    const struct {
        const char* what;
        const char* dataFolder;
        mode_t mode;  // of the folder "data", when one is made
        const char* reason;
    } cases[] = {
        {"a file in the data folder's place", "data", 0, "Not a directory"},
        {"a read-only data folder", "data", 0555, "Permission denied"},
        {"a data folder that may not be entered", "data", 0666, "Permission denied"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.Write("drive.json", [] {
            nlohmann::json s = SmallDrive();
            s["scenario"] = {{"name", "fails"}, {"events", {LogEntryEvent(0.5, 0, 1)}}};
            return s.dump();
        }());
        const auto data = folder.Path() / "data";
        if (c.mode == 0) {
            folder.Write("data", "a file, not a folder");
        } else {
            std::filesystem::create_directory(data);
            chmod(data.c_str(), c.mode);
        }
        const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, AsUser());
        if (c.mode != 0) chmod(data.c_str(), 0755);  // so that the folder can be removed again
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        const std::string expected = "make the export folder \"" + (data / "Log").string() + "/\": " + c.reason;
        EXPECT_NE(run.output.find(expected), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("No such file or directory"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_FALSE(std::filesystem::exists(data / "Log")) << c.what;
    }
}

#endif

}  // namespace
}  // namespace E2e
