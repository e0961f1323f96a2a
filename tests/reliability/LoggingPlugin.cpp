#include "LoggingPlugin.h"

#include <ios>

#include "export/CsvColumns.h"

namespace Reliability {

LoggingPlugin::LoggingPlugin(const std::filesystem::path& dataFolder) {
    host.app->dataFolder = dataFolder.u16string();
    VelomarkPluginMain::LoadPlugin();
    car = host.MakeCar();
    A::BeginLogging(A::Plugin());
}

LoggingPlugin::~LoggingPlugin() {
    A::EndLogging(A::Plugin());
    VelomarkPluginMain::UnloadPlugin();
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

}  // namespace Reliability
