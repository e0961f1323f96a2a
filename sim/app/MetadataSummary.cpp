#include "sim/app/MetadataSummary.h"

#include <cstdint>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "sim/files/Files.h"

namespace VxHost {

namespace {

using Json = nlohmann::json;

bool IsoTime(const Json& value, bool utc) {
    if (!value.is_string()) return false;
    const std::string& t = value.get_ref<const std::string&>();
    // yyyy-mm-ddThh:mm:ss.ffffff, then Z or an offset +hh:mm.
    const std::size_t length = utc ? 27 : 32;
    if (t.size() != length || t[10] != 'T' || t[19] != '.') return false;
    return utc ? t.back() == 'Z' : (t[26] == '+' || t[26] == '-') && t[29] == ':';
}

// What is wrong with the metadata, or "" when nothing is.
std::string Fault(const Json& m) {
    if (!m.is_object()) return "not a JSON object";
    if (m.value("format", "") != "velomark-log-metadata") return "\"format\" is not \"velomark-log-metadata\"";
    if (!m.contains("formatVersion") || m["formatVersion"] != 1) return "\"formatVersion\" is not 1";
    const auto plugin = m.find("plugin");
    if (plugin == m.end() || !plugin->is_object()) return "no \"plugin\" object";
    for (const char* key : {"title", "version", "vendor"})
        if (!plugin->contains(key) || !(*plugin)[key].is_string()) return std::string("no \"plugin\".\"") + key + '"';
    for (const char* key : {"csv", "road", "session"})
        if (!m.contains(key) || !m[key].is_string()) return std::string("no text \"") + key + '"';
    if (!m.contains("driverIndex") || !m["driverIndex"].is_number_unsigned()) return "no \"driverIndex\"";
    const auto runs = m.find("runs");
    if (runs == m.end() || !runs->is_array()) return "no \"runs\" array";
    for (std::size_t i = 0; i < runs->size(); ++i) {
        const Json& r = (*runs)[i];
        const std::string where = "run " + std::to_string(i + 1) + ": ";
        if (!r.is_object()) return where + "not an object";
        if (!r.contains("startUtc") || !IsoTime(r["startUtc"], true)) return where + "no \"startUtc\"";
        if (!r.contains("startLocal") || !IsoTime(r["startLocal"], false)) return where + "no \"startLocal\"";
        if (!r.contains("monotonicStart") || !r["monotonicStart"].is_number()) return where + "no \"monotonicStart\"";
        if (!r.contains("counterFrequency") || !r["counterFrequency"].is_number_unsigned() || r["counterFrequency"] == 0)
            return where + "no \"counterFrequency\"";
        if (!r.contains("startLine") || !r["startLine"].is_number_unsigned() || r["startLine"] < 2)
            return where + "no \"startLine\"";
        if (r.contains("stopUtc") != r.contains("stopTime")) return where + "one stop field without the other";
        if (r.contains("stopUtc") && (!IsoTime(r["stopUtc"], true) || !r["stopTime"].is_number()))
            return where + "a stop field of the wrong form";
    }
    return "";
}

// The file's bytes through the system's own calls (on Windows, std::filesystem and file streams
// cannot reach a folder past 260 characters); 0 or the OS error code.
int ReadWhole(const std::filesystem::path& file, std::string& text) {
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = 0;
    if (const int error = calls.openSized(Platform::ToNativePath(file.u16string()), Platform::OpenMode::Read, handle, length))
        return error;
    text.resize(static_cast<std::size_t>(length));
    std::size_t at = 0, got = 0;
    int error = 0;
    while (at < text.size() && (error = calls.readAt(handle, at, text.data() + at, text.size() - at, got)) == 0 && got > 0)
        at += got;
    text.resize(at);
    static_cast<void>(calls.close(handle));
    return error;
}

}  // namespace

std::string MetadataNote(const std::filesystem::path& csv) {
    std::filesystem::path file = csv;
    file.replace_extension(".json");
    Platform::PathKind kind{};
    if (Platform::CurrentFileCalls().stat(Platform::ToNativePath(file.u16string()), kind) == 0) {
        if (kind == Platform::PathKind::Missing) return "metadata: missing";
        if (kind == Platform::PathKind::Directory) return "metadata: not valid (a folder, not a file)";
    }
    std::string text;
    if (const int error = ReadWhole(file, text))
        return "metadata: not valid (cannot be read: " + std::system_category().message(error) + ")";
    const Json m = Json::parse(text, nullptr, false);
    if (m.is_discarded()) return "metadata: not valid (not JSON)";
    if (const std::string fault = Fault(m); !fault.empty()) return "metadata: not valid (" + fault + ")";
    std::size_t stopped = 0;
    for (const Json& r : m["runs"]) stopped += r.contains("stopUtc") ? 1 : 0;
    const std::size_t runs = m["runs"].size();
    return "metadata: " + ShownPathText(file.filename()) + ", " + std::to_string(runs) + (runs == 1 ? " run (" : " runs (") +
           std::to_string(stopped) + " stopped in order)";
}

}  // namespace VxHost
