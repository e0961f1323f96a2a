#include "LoggingPlugin.h"

#include <algorithm>

#include "export/CsvColumns.h"
#include "platform/Paths.h"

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

std::string HeaderLine() {
    std::string header;
    for (const std::u16string_view name : VelomarkPluginMain::ColumnNames) header += TestHost::Utf8(std::u16string(name)) + ",";
    return header;
}

std::vector<std::string> Lines(const std::string& text) {
    const std::string_view lineBreak = Platform::LineBreak;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(lineBreak, start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + lineBreak.size();
    }
    return lines;
}

std::size_t FieldCount(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1; }

std::string LogFileFault(const std::string& text) {
    static const std::string header = HeaderLine();
    const std::string_view lineBreak = Platform::LineBreak;
    if (text.empty()) return "the file is empty";
    if (text.size() < lineBreak.size() || text.compare(text.size() - lineBreak.size(), lineBreak.size(), lineBreak) != 0)
        return "the last line has no line break (a torn line)";
    const std::vector<std::string> lines = Lines(text);
    if (lines.front() != header) return "the first line is not the header: " + lines.front().substr(0, 80);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == header) return "line " + std::to_string(i + 1) + " is a second header";
        if (!line.empty() && FieldCount(line) != 59)
            return "line " + std::to_string(i + 1) + " has " + std::to_string(FieldCount(line)) +
                   " fields (torn or glued): " + line.substr(0, 120);
    }
    return {};
}

std::string WithoutTime(const std::string& line) {
    const auto comma = line.find(',');
    return comma == std::string::npos ? std::string() : line.substr(comma);
}

}  // namespace Reliability
