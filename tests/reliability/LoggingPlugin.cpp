/*
 * Runs the plug-in with logging on and judges the log text it leaves. The fixture's constructor
 * starts logging and its destructor ends it before unloading; ReportOnce turns a report's I/O
 * exception into a value. LogFileFault describes the first fault in a log's text, and outside
 * Windows RunProcessesTogether holds forked children at a pipe until all can start.
 */
#include "tests/reliability/LoggingPlugin.h"

#include <cstdlib>
#include <ios>

#if !defined(_WIN32)
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "export/CsvColumns.h"

namespace Reliability {

LoggingPlugin::LoggingPlugin(const std::filesystem::path& dataFolder, Metadata metadata)
    : PluginInProcess(dataFolder), car(host.MakeCar()) {
    if (metadata == Metadata::Off) A::EnableMetadata(plugin(), false);
    A::BeginLogging(plugin());
}

LoggingPlugin::~LoggingPlugin() {
    A::EndLogging(plugin());
    Unload();
}

std::filesystem::path LoggingPlugin::File() const { return std::filesystem::path(A::p_currentFileName(A::Plugin())); }

void LoggingPlugin::SetFile(const std::filesystem::path& file) { A::p_currentFileName(A::Plugin()) = file.u16string(); }

std::optional<std::error_code> ReportOnce(LoggingPlugin& plugin) {
    try {
        plugin.Report();
    } catch (const std::ios_base::failure& e) {
        return e.code();
    }
    return std::nullopt;
}

std::string LogFileFault(std::string_view text, std::size_t from) {
    if (text.empty()) return "the file is empty";
    if (!text.ends_with(Platform::LineBreak)) return "the last line has no line break (a torn line)";
    std::string fault;
    ForEachLine(text.substr(from), [&](std::string_view line, std::size_t index) {
        // ForEachLine goes on to the lines that remain, so this keeps a later fault from replacing
        // the first.
        if (!fault.empty()) return;
        const std::string where = from == 0 ? "line " + std::to_string(index + 1) : "a line after offset " + std::to_string(from);
        if (from == 0 && index == 0) {
            if (line != TestHost::Header) fault = "the first line is not the header: " + std::string(line.substr(0, 80));
        } else if (line == TestHost::Header) {
            fault = where + " is a second header";
        } else if (!line.empty() && FieldCount(line) != VelomarkPluginMain::ColumnCount) {
            fault = where + " has " + std::to_string(FieldCount(line)) + " fields (torn or glued): " + std::string(line.substr(0, 120));
        }
    });
    return fault;
}

#if !defined(_WIN32)
std::vector<int> RunProcessesTogether(int processes, const std::function<int(const std::function<void()>& go)>& child) {
    int start[2];
    if (::pipe(start) != 0) return std::vector<int>(static_cast<std::size_t>(processes), -1);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            // End of file comes only when every copy of the write end is closed, the children's
            // inherited ones included, hence the close above.
            const auto go = [&] {
                char byte = 0;
                [[maybe_unused]] const auto ignored = ::read(start[0], &byte, 1);  // returns when the parent closes
            };
            // _Exit skips the exit handlers and static destructors inherited from the parent,
            // which must not run again in each child.
            std::_Exit(child(go));
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> statuses;
    for (const pid_t pid : children) {
        int status = -1;
        // A failed fork must not reach waitpid: there -1 means any child, and the call would take
        // another child's status.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) status = -1;
        statuses.push_back(status);
    }
    return statuses;
}
#endif

}  // namespace Reliability
