// Running the built vxhost as a user does, in a temporary folder of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/LogCommandEventName.h"
#include "tests/support/ScratchFolder.h"

namespace E2e {

struct HostRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs vxhost with the arguments (each quoted), its working folder being folder; on Windows through
// CreateProcessW, so that every character of a path arrives. shellSetup (POSIX only) runs in
// the same shell first ("ulimit -f 1; "), so that what it sets holds for vxhost.
HostRun RunVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const std::string& shellSetup = "");

#if !defined(_WIN32)
// Starts vxhost with the arguments in folder as a process of its own and returns at once with its
// process id (-1 when it cannot be started). Its standard output and error go to outputFile, its
// standard input is /dev/null; the signals come to it as the test's own stand.
int StartVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                const std::filesystem::path& outputFile);
#endif

// A fresh empty folder under the system's temporary folder, removed again by the destructor.
class TempFolder : public TestHost::ScratchFolder {
public:
    TempFolder();
    // Writes text into a file of the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const;
};

// The CSV files in folder, by name.
std::vector<std::filesystem::path> CsvFiles(const std::filesystem::path& folder);
// The lines of a file, without their line breaks.
std::vector<std::string> ReadLines(const std::filesystem::path& file);
// The system's reason in the first report of a record that failed in a file of logFolder, for the
// operation: the line "vxhost: log report: the plug-in raised: <operation> "<logFolder>/Log_....csv":
// <reason>". "" when output holds no such line.
std::string FailedRecordReason(const std::string& output, const std::filesystem::path& logFolder,
                               const std::string& operation);
// The message the system gives for an OS error code ("File too large" for EFBIG).
std::string SystemReason(int code);

// A small valid drive: road "Main" (two lanes, 1000 m), the driven car (id 1) at 20 m/s, 10 steps
// per second for 1 second. Tests add to it.
nlohmann::json SmallDrive();
// The small drive as scenario text, its driven car replaying file (a path from the scenario's folder).
std::string WithReplay(const std::string& file = "states.jsonl");
// A scenario event at time that delivers the plug-in's log entry with the two bytes.
nlohmann::json LogEntryEvent(double time, int profile, int outputOn);
// The plug-in's log entry with its data (a JSON array) as scenario text, as the event editor writes it.
std::string LogEntryText(const std::string& data);

}  // namespace E2e
