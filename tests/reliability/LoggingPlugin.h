// The plug-in loaded in the recording host with logging switched on into a data folder of the
// test's choosing, and checks of what the log files hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "PluginAccess.h"
#include "platform/Paths.h"
#include "RecordingHost.h"

namespace Reliability {

inline constexpr std::string_view LineBreakText = Platform::LineBreak;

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

// The outcome of one report: the I/O exception's error code, or nothing when none came out.
std::optional<std::error_code> ReportOnce(LoggingPlugin& plugin);

// An OS error code as the I/O exception carries it.
inline std::error_code Os(int code) { return std::error_code(code, std::system_category()); }

// The header line as the plug-in writes it, without line break.
std::string HeaderLine();

// The lines of a file's text, each without its line break; a last line without one is kept too.
std::vector<std::string> Lines(const std::string& text);

// The fields of a record line.
std::size_t FieldCount(std::string_view line);

// Calls visit(line, index) for each line of text, without its line break; a last line without one
// is visited too.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit);

// What is wrong with a log file's text, or empty when nothing is: it ends with a line break, its
// first line is the header, no other line is, and every other line is empty or has 59 fields. With
// from > 0 only the lines from that offset on are looked at (a line starts there; the first line
// was found to be the header before).
std::string LogFileFault(std::string_view text, std::size_t from = 0);

// Field index (0-based) of a record line, or empty when the line has fewer fields.
std::string_view Field(std::string_view line, std::size_t index);

// A record line without its first field (the elapsed time, which differs from record to record).
std::string WithoutTime(const std::string& line);

template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    constexpr std::string_view lineBreak = LineBreakText;
    std::size_t start = 0, index = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(lineBreak, start);
        if (end == std::string_view::npos) {
            visit(text.substr(start), index);
            return;
        }
        visit(text.substr(start, end - start), index++);
        start = end + lineBreak.size();
    }
}

}  // namespace Reliability
