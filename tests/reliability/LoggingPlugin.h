// The plug-in loaded in the recording host with logging switched on into a data folder of the
// test's choosing, and checks of what the log files hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginAccess.h"
#include "RecordingHost.h"

namespace Reliability {

using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

class LoggingPlugin {
public:
    // Loads the plug-in and switches logging on (BeginLogging), so that the log file lies in
    // dataFolder/Log.
    explicit LoggingPlugin(const std::filesystem::path& dataFolder);
    ~LoggingPlugin();
    LoggingPlugin(const LoggingPlugin&) = delete;
    LoggingPlugin& operator=(const LoggingPlugin&) = delete;

    // The log server reports the car (kind 0) to the plug-in's log callback.
    void Report() { host.logServer()->Report(car.get(), 0); }

    std::filesystem::path File() const;
    // Points the plug-in at another log file (as a new start of logging would).
    void SetFile(const std::filesystem::path& file);

    TestHost::RecordingHost host;
    Vx::VxPtr<TestHost::TestCarInstance> car;
};

// The header line as the plug-in writes it, without line break.
std::string HeaderLine();

// The lines of a file's text, each without its line break; a last line without one is kept too.
std::vector<std::string> Lines(const std::string& text);

// The fields of a record line.
std::size_t FieldCount(const std::string& line);

// What is wrong with a log file's text, or empty when nothing is: it ends with a line break, its
// first line is the header, no other line is, and every other line is empty or has 59 fields.
std::string LogFileFault(const std::string& text);

// A record line without its first field (the elapsed time, which differs from record to record).
std::string WithoutTime(const std::string& line);

}  // namespace Reliability
