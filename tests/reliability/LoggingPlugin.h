// The plug-in loaded in the recording host with logging switched on into a data folder of the
// test's choosing, and checks of what the log files hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/CsvText.h"
#include "tests/support/PluginInProcess.h"

namespace Reliability {

// The log file's text as the reliability tests take it apart.
using TestHost::Field;
using TestHost::FieldCount;
using TestHost::ForEachLine;
using TestHost::Lines;
using TestHost::WithoutTime;

using TestHost::A;

class LoggingPlugin : public TestHost::PluginInProcess {
public:
    // Loads the plug-in and switches logging on (BeginLogging), so that the log file lies in
    // dataFolder/Log. Without metadata the run writes no metadata file, so that the only file
    // operations are the records' own (the metadata's writer works on a thread of its own).
    enum class Metadata { On, Off };
    explicit LoggingPlugin(const std::filesystem::path& dataFolder, Metadata metadata = Metadata::On);
    // Switches logging off and unloads the plug-in, before the car goes.
    ~LoggingPlugin();

    // The log server reports the car (kind 0) to the plug-in's log callback.
    void Report() { host.logServer()->Report(car.get(), 0); }
    // Returns once the metadata writer has done all it was handed, so that it holds no file open.
    void SettleMetadata() { A::SettleMetadata(plugin()); }

    std::filesystem::path File() const;
    // Points the plug-in at another log file (as a new start of logging would).
    void SetFile(const std::filesystem::path& file);

    Vx::VxPtr<TestHost::TestCarInstance> car;
};

// The outcome of one report: the I/O exception's error code, or nothing when none came out.
std::optional<std::error_code> ReportOnce(LoggingPlugin& plugin);

// An OS error code as the I/O exception carries it.
inline std::error_code Os(int code) { return std::error_code(code, std::system_category()); }

// What is wrong with a log file's text, or empty when nothing is: it ends with a line break, its
// first line is the header, no other line is, and every other line is empty or has a field for each
// column. With from > 0 only the lines from that offset on are looked at (a line starts there; the
// first line was found to be the header before).
std::string LogFileFault(std::string_view text, std::size_t from = 0);

#if !defined(_WIN32)
// Forks processes that each run child and exit with what it returns. go, called by the child,
// returns once every process was started (the parent then closes a pipe), so that what follows it
// starts in all of them at one instant. Returns each process's wait status, in order (-1 where the
// fork failed).
std::vector<int> RunProcessesTogether(int processes, const std::function<int(const std::function<void()>& go)>& child);
#endif

}  // namespace Reliability
