// vxhost asked to end from outside while it logs a long drive, by a second process sending the real
// signal: the drive ends after the call into the plug-in the signal came in, also within a step that
// holds minutes of work, the summary is printed, the exit status is 128 + the signal's number and
// the log file is whole. A second request ends vxhost at once. A standard output nobody reads is
// said on standard error, not a death by SIGPIPE.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <chrono>
#include <cerrno>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/CsvColumns.h"
#include "tests/e2e/RunHost.h"
#include "tests/support/CsvText.h"

namespace E2e {
namespace {

// Twenty cars logged from the first step, for far longer than a test waits.
nlohmann::json LongLoggingDrive() {
    nlohmann::json s = SmallDrive();
    s["duration"] = 600;
    s["stepsPerSecond"] = 60;
    s["roads"][0]["centreLine"] = {{0, 0}, {50000, 0}};
    for (int id = 2; id <= 20; ++id)
        s["instances"].push_back({{"id", id}, {"model", "Van"}, {"road", "Main"}, {"startDistance", id * 10},
                                  {"speedProfile", {{{"time", 0}, {"speed", 50}}}}});
    s["scenario"] = {{"name", "S"}, {"events", {LogEntryEvent(0, 0, 1)}}};
    return s;
}

class StopSignal : public ::testing::Test {
protected:
    // Starts the drive and returns once its log file holds records.
    pid_t StartLogging() {
        folder_.Write("drive.json", LongLoggingDrive().dump());
        const pid_t pid = StartVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}, Output());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const auto files = CsvFiles(folder_.Path() / "data" / "Log");
            std::error_code ec;
            if (!files.empty() && std::filesystem::file_size(files[0], ec) > 20000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pid;
    }
    // The wait status of the process once it ended; it is killed after 30 s.
    static int WaitForEnd(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 3000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "vxhost did not end within 30 s of the signal";
        return status;
    }
    std::filesystem::path Output() const { return folder_.Path() / "output.txt"; }

    TempFolder folder_;
};

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EachStopSignal : public StopSignal, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EachStopSignal, EndsTheDriveInOrderWithItsSummaryAndAWholeLogFile) {
    const int signal = GetParam().signal;
    const pid_t pid = StartLogging();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    const int status = WaitForEnd(pid);
    const std::string output = TestHost::FileBytes(Output());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << output;
    EXPECT_NE(output.find("Drive stopped by signal " + std::to_string(signal) + ": "), std::string::npos) << output;
    EXPECT_NE(output.find("Exceptions from the plug-in: 0\n"), std::string::npos) << output;

    std::smatch reports;
    ASSERT_TRUE(std::regex_search(output, reports, std::regex(R"(Log reports of kind-0 car instances: (\d+)\n)")))
        << output;
    const auto files = CsvFiles(folder_.Path() / "data" / "Log");
    ASSERT_EQ(files.size(), 1u) << output;
    const std::string bytes = TestHost::FileBytes(files[0]);
    EXPECT_TRUE(bytes.ends_with(Platform::LineBreak)) << "the last line is torn";
    const auto lines = ReadLines(files[0]);
    // Every report made is a record: the signal came between two calls into the plug-in.
    EXPECT_EQ(lines.size(), 1 + std::stoull(reports[1])) << output;
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_EQ(TestHost::Fields(lines[i]).size(), VelomarkPluginMain::ColumnCount) << "line " << i + 1;
    EXPECT_NE(output.find(files[0].filename().string() + "  " + std::to_string(lines.size()) + " lines\n"),
              std::string::npos)
        << output;
}

INSTANTIATE_TEST_SUITE_P(Vxhost, EachStopSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Hangup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& c) { return std::string(c.param.name); });

// A script's background job starts with SIGINT ignored (the shell's doing, so that the terminal's
// Ctrl-C passes it by); a "kill -INT" of it is still an ask to stop and ends the drive in order.
TEST_F(StopSignal, AnInterruptEndsTheDriveAlsoWhenTheCallerIgnoredIt) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &ignore, &previous), 0);
    const pid_t pid = StartLogging();
    sigaction(SIGINT, &previous, nullptr);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const int status = WaitForEnd(pid);
    const std::string output = TestHost::FileBytes(Output());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << output;
    EXPECT_NE(output.find("Drive stopped by signal 2: "), std::string::npos) << output;
}

// Both requests reach vxhost at one moment (it is stopped while they are sent): the second one ends
// it at once, by its own signal, with no summary.
TEST_F(StopSignal, ASecondRequestEndsVxhostAtOnce) {
    const pid_t pid = StartLogging();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    status = WaitForEnd(pid);
    const std::string output = TestHost::FileBytes(Output());
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << "\n" << output;
    EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
    EXPECT_EQ(output.find("Drive stopped"), std::string::npos) << output;
}

// A file-size limit makes the plug-in's writes fail; vxhost is not killed by the signal the kernel
// sends with them, but reports the failed records and ends with its summary.
TEST_F(StopSignal, AFileSizeLimitFailsRecordsWithoutKillingVxhost) {
    nlohmann::json s = LongLoggingDrive();
    s["duration"] = 2;
    folder_.Write("drive.json", s.dump());
    const HostRun run = RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}, "ulimit -f 20 && ");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(FailedRecordReason(run.output, folder_.Path() / "data" / "Log", "write to"), SystemReason(EFBIG))
        << run.output;
    EXPECT_NE(run.output.find("Drive finished: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exceptions from the plug-in: 0\n"), std::string::npos) << run.output;
}

// One step that holds minutes of work: a hundred events at one time, each starting logging a
// thousand times (each start while logging ends the run and starts another). The signal, sent while
// that step runs, ends the drive in order within seconds, not minutes.
TEST_F(StopSignal, EndsADriveWithinAStepThatHoldsMinutesOfWork) {
    nlohmann::json s = SmallDrive();
    s["duration"] = 60;
    nlohmann::json events = nlohmann::json::array({LogEntryEvent(0, 0, 1)});
    const nlohmann::json start = LogEntryEvent(0.5, 0, 1)["entries"][0];
    for (int e = 0; e < 99; ++e) events.push_back({{"time", 0.5}, {"entries", nlohmann::json::array()}});
    for (int i = 0; i < 1000; ++i)
        for (int e = 1; e <= 99; ++e) events[e]["entries"].push_back(start);
    s["scenario"] = {{"name", "S"}, {"events", events}};
    folder_.Write("drive.json", s.dump());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(folder_.Path() / "data");
        const pid_t pid = StartVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}, Output());
        ASSERT_GT(pid, 0);
        // Into the heavy step: the first file holds the header and the records of the five steps
        // before it, so the step of 99,000 starts of logging is under way.
        const auto log = folder_.Path() / "data" / "Log";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (siginfo_t ended{}; std::chrono::steady_clock::now() < until;) {
            if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) break;
            const auto files = CsvFiles(log);
            if (!files.empty() && ReadLines(files.front()).size() >= 6) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The sixth line is the step before's last write: a moment more, so that the signal meets the
        // heavy step (minutes long) and not the few instructions between the two.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(kill(pid, signal), 0);
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid && std::chrono::steady_clock::now() - sent < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() - sent >= std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "vxhost did not end within 10 s of the signal; the step holds minutes";
        }
        const std::string output = TestHost::FileBytes(Output());
        ASSERT_TRUE(WIFEXITED(status)) << output.substr(0, 2000);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << output.substr(0, 2000);
        EXPECT_NE(output.find("Drive stopped by signal " + std::to_string(signal) +
                              ": 6 steps, 0.5 of 60 simulated seconds (the last step cut short)\n"),
                  std::string::npos)
            << output.substr(0, 2000);
        const auto files = CsvFiles(log);
        EXPECT_FALSE(files.empty()) << output.substr(0, 2000);
        for (const auto& file : files) {
            EXPECT_TRUE(TestHost::FileBytes(file).ends_with(Platform::LineBreak)) << file;
            const auto lines = ReadLines(file);
            for (std::size_t i = 1; i < lines.size(); ++i)
                ASSERT_EQ(TestHost::Fields(lines[i]).size(), VelomarkPluginMain::ColumnCount) << file << " line " << i + 1;
        }
    }
}

// Standard output that cannot be written: closed, or a pipe whose reader has gone before the
// banner. vxhost is not killed by SIGPIPE: one line on standard error says what is lost, with exit
// status 4; a drive is then not run.
TEST_F(StopSignal, AStandardOutputThatCannotBeWrittenIsSaidNotADeathBySigpipe) {
    folder_.Write("drive.json", LongLoggingDrive().dump());
    const std::string notRun = "): the drive is not run\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool closed;  // else a pipe nobody reads
        std::string line;
    } cases[] = {
        {"run, closed", {"run", "drive.json", "--data-folder", "data"}, true, "Bad file descriptor" + notRun},
        {"run, a pipe nobody reads", {"run", "drive.json", "--data-folder", "data"}, false, "Broken pipe" + notRun},
        {"info, a pipe nobody reads", {"info"}, false, "Broken pipe): the plug-in's description is lost\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_.Path() / "data");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        std::string program = VXHOST_PATH;
        std::vector<std::string> words = c.arguments;
        std::vector<char*> argv{program.data()};
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string errors = (folder_.Path() / "errors.txt").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || chdir(folder_.Path().c_str()) != 0 || dup2(err, 2) < 0) _exit(127);
            if (c.closed) close(1);
            else if (dup2(ends[1], 1) < 0) _exit(127);
            close(ends[1]);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(ends[1]);
        ASSERT_GT(pid, 0);
        const int status = WaitForEnd(pid);
        const std::string output = TestHost::FileBytes(errors);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 4) << output;
        EXPECT_EQ(output, "vxhost: cannot write to standard output (" + c.line);
        EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "data" / "Log")) << "the drive ran";
    }
}

}  // namespace
}  // namespace E2e

#endif
