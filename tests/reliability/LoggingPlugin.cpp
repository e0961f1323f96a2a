#include "LoggingPlugin.h"

#include <algorithm>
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

std::string HeaderLine() {
    std::string header;
    for (const std::u16string_view name : VelomarkPluginMain::ColumnNames) header += TestHost::Utf8(std::u16string(name)) + ",";
    return header;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&lines](std::string_view line, std::size_t) { lines.emplace_back(line); });
    return lines;
}

std::size_t FieldCount(std::string_view line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1; }

std::string_view Field(std::string_view line, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = line.find(',', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    return line.substr(start, line.find(',', start) - start);
}

std::string LogFileFault(std::string_view text, std::size_t from) {
    static const std::string header = HeaderLine();
    if (text.empty()) return "the file is empty";
    if (!text.ends_with(LineBreakText)) return "the last line has no line break (a torn line)";
    std::string fault;
    ForEachLine(text.substr(from), [&](std::string_view line, std::size_t index) {
        if (!fault.empty()) return;
        const std::string where = from == 0 ? "line " + std::to_string(index + 1) : "a line after offset " + std::to_string(from);
        if (from == 0 && index == 0) {
            if (line != header) fault = "the first line is not the header: " + std::string(line.substr(0, 80));
        } else if (line == header) {
            fault = where + " is a second header";
        } else if (!line.empty() && FieldCount(line) != 59) {
            fault = where + " has " + std::to_string(FieldCount(line)) + " fields (torn or glued): " + std::string(line.substr(0, 120));
        }
    });
    return fault;
}

std::string WithoutTime(const std::string& line) {
    const auto comma = line.find(',');
    return comma == std::string::npos ? std::string() : line.substr(comma);
}

}  // namespace Reliability
