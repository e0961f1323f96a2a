// A host logging a heavy drive is killed (SIGKILL) at random moments, again and again into the same
// data folder: no log file is ever left with a glued line, and a torn line only as the last line of a
// file whose writer was killed in the middle of its write, until logging appends to it again. Every
// other line is the header, an empty line or a record of a field for each column, and ends with its
// line break.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/RunHost.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/support/ScratchFolder.h"

extern char** environ;

namespace Reliability {
namespace {

// 60 cars on one road, logging on from the first step, far longer than any kill waits.
std::string HeavyDrive() {
    std::string s = R"({"name": "killed writer", "duration": 600, "stepsPerSecond": 60,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [50000, 0]], "carriagewayWidth": 14, "lanes": 4}],
      "instances": [)";
    for (int i = 1; i <= 60; ++i) {
        s += (i > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + (i == 1 ? R"(, "driven": true)" : "") +
             R"(, "model": "Sedan", "description": "car )" + std::to_string(i) + R"(", "road": "Main", "lane": )" +
             std::to_string(i % 4 + 1) + R"(, "startDistance": )" + std::to_string(i * 7) +
             R"(, "speedProfile": [{"time": 0, "speed": 80}]})";
    }
    s += R"(], "scenario": {"name": "S", "events": [{"time": 0, "entries": [)" + E2e::LogEntryText("[0, 1]") + "]}]}}";
    return s;
}

pid_t StartVxhost(const std::filesystem::path& folder, const std::filesystem::path& scenario) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string data = (folder / "data").string(), file = scenario.string();
    std::string program = VXHOST_PATH;
    char* argv[] = {program.data(), const_cast<char*>("run"), const_cast<char*>(file.c_str()),
                    const_cast<char*>("--data-folder"), const_cast<char*>(data.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The bytes of a file from an offset on.
std::string Tail(const std::filesystem::path& file, std::size_t from) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::string text(std::filesystem::file_size(file) - from, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

TEST(KilledWriter, NoLogFileIsLeftWithATornOrGluedLine) {
    constexpr int Kills = 30;
    TestHost::ScratchFolder folder("velomark-kill");
    const auto scenario = folder.Path() / "drive.json";
    std::ofstream(scenario) << HeavyDrive();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> waitMs(30, 400);
    int killedWhileRunning = 0;
    int tornTails = 0;
    std::map<std::filesystem::path, std::size_t> checked;  // by file: where its unchecked lines start
    for (int kill = 0; kill < Kills; ++kill) {
        const pid_t pid = StartVxhost(folder.Path(), scenario);
        ASSERT_GT(pid, 0) << "cannot start " << VXHOST_PATH;
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedWhileRunning;

        // Earlier runs' lines were checked before; from the start of the last of them on, what this
        // run added, and whether it glued onto that line.
        for (const auto& file : E2e::CsvFiles(folder.Path() / "data" / "Log")) {
            std::size_t& from = checked[file];
            const std::uintmax_t size = std::filesystem::file_size(file);
            if (size == 0) continue;  // created by a record that was killed before its one write
            ASSERT_LE(from, size) << file << " got shorter";
            // The header, then what follows the lines checked before.
            std::string text = from == 0 ? TestHost::FileBytes(file) : TestHost::Line(TestHost::Header) + Tail(file, from);
            const std::size_t skip = from == 0 ? 0 : TestHost::Line(TestHost::Header).size();
            // The kill may have cut the last record's one write short: the kernel stops a write at a page
            // boundary when a fatal signal arrives. That torn tail is the one thing a killed run may leave;
            // the next start of logging on the file cuts it, and the checks after later kills would find
            // a record glued onto it.
            if (!text.ends_with(Platform::LineBreak)) {
                const std::size_t end = text.rfind(Platform::LineBreak);
                text.resize(end == std::string::npos || end + Platform::LineBreak.size() < skip ? skip : end + Platform::LineBreak.size());
                ++tornTails;
            }
            if (text.empty()) continue;  // the header itself was torn
            ASSERT_EQ(LogFileFault(text, skip), "") << "after kill " << kill + 1 << ": " << file;
            const std::size_t lastLine = text.rfind(Platform::LineBreak, text.size() - Platform::LineBreak.size() - 1);
            from = (lastLine == std::string::npos ? 0 : from + lastLine - skip + Platform::LineBreak.size());
        }
    }
    EXPECT_EQ(killedWhileRunning, Kills) << "some runs ended before they were killed";
    RecordProperty("torn_tails_left_by_kills", tornTails);
    std::uintmax_t bytes = 0;
    for (const auto& file : E2e::CsvFiles(folder.Path() / "data" / "Log")) bytes += std::filesystem::file_size(file);
    EXPECT_GT(bytes, Kills * 60 * 200u) << "the killed runs logged too little to show anything";
}

}  // namespace
}  // namespace Reliability
