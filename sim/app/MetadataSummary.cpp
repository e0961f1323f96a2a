/*
 * Judges the JSON file beside a CSV file and boils it down to one line of text. MetadataNote
 * derives the file's name and calls Note, which reads the bytes, parses them, has Fault check the
 * structure and only then counts runs; the first step that fails supplies the reason in the line.
 * UtcTextNow produces the start time those runs are compared with, so it has to be taken before
 * the drive begins.
 */
#include "sim/app/MetadataSummary.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/OsErrors.h"
#include "platform/ReplacedFile.h"
#include "sim/files/Files.h"

namespace VxHost {

namespace {

using Json = nlohmann::json;

// Tests the length and a few fixed positions, not the digits. In 2024-05-01T10:20:30.123456Z the T
// is at index 10, the point at 19 and the Z at 26, 27 characters in all; a local time has its sign
// at 26 and the offset's colon at 29, which makes 32.
bool IsoTime(const Json& value, bool utc) {
    if (!value.is_string()) return false;
    const std::string& t = value.get_ref<const std::string&>();
    // yyyy-mm-ddThh:mm:ss.ffffff, then Z or an offset +hh:mm.
    const std::size_t length = utc ? 27 : 32;
    if (t.size() != length || t[10] != 'T' || t[19] != '.') return false;
    return utc ? t.back() == 'Z' : (t[26] == '+' || t[26] == '-') && t[29] == ':';
}

// What is wrong with the metadata, or "" when nothing is: a shorter check than the published schema
// (docs/velomark-log-metadata.schema.json, which MetadataSummaryTest holds it to), enough for the
// summary's count of runs. Unknown members pass.
std::string Fault(const Json& m) {
    // Comes first because the lookups by key below need an object; value() throws on any other
    // kind of JSON.
    if (!m.is_object()) return "not a JSON object";
    if (m.value("format", "") != "velomark-log-metadata") return "\"format\" is not \"velomark-log-metadata\"";
    // A const Json must not be indexed with a key it lacks, so contains() or find() goes before
    // the lookup here and in the checks that follow.
    if (!m.contains("formatVersion") || m["formatVersion"] != 1) return "\"formatVersion\" is not 1";
    const auto plugin = m.find("plugin");
    if (plugin == m.end() || !plugin->is_object()) return "no \"plugin\" object";
    for (const char* key : {"title", "version", "vendor"})
        if (!plugin->contains(key) || !(*plugin)[key].is_string()) return std::string("no \"plugin\".\"") + key + '"';
    for (const char* key : {"csv", "road", "session"})
        if (!m.contains(key) || !m[key].is_string()) return std::string("no text \"") + key + '"';
    // The parser stores a whole number without a sign as unsigned, so -1 and 1.0 are both refused.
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
        // Past this line both stop fields are there or neither is, so the next check may read
        // stopTime after asking for stopUtc alone.
        if (r.contains("stopUtc") != r.contains("stopTime")) return where + "one stop field without the other";
        if (r.contains("stopUtc") && (!IsoTime(r["stopUtc"], true) || !r["stopTime"].is_number()))
            return where + "a stop field of the wrong form";
    }
    return "";
}

// The file's bytes as the plug-in reads it before adding a run: opened to be written, not through a
// link, a regular file, no larger than the plug-in reads (on Windows, std::filesystem and file
// streams cannot reach a folder past 260 characters); "" or why it cannot be read so.
std::string ReadAsThePluginDoes(const std::filesystem::path& file, std::string& text) {
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = 0;
    if (const int error =
            calls.openSized(Platform::ToNativePath(file.u16string()), Platform::OpenMode::ReadWrite, handle, length)) {
#if !defined(_WIN32)
        if (error == ELOOP) return "a link, which the plug-in does not follow";
#endif
        if (error == Platform::OsError::NotRegularFile) return "not a regular file";
        return "the plug-in cannot rewrite it: " + SystemReason(error);
    }
    std::string why;
    // A file of exactly the limit is still read. The shift by 20 turns bytes into MiB for the
    // message.
    if (length > Platform::MaxReplacedFileSize) {
        why = "over " + std::to_string(Platform::MaxReplacedFileSize >> 20) + " MiB, which the plug-in leaves alone";
    } else {
        text.resize(static_cast<std::size_t>(length));
        std::size_t at = 0, got = 0;
        int error = 0;
        // One call may deliver less than was asked for, so reading goes on from where it stopped.
        // It ends at the expected length, on an error, or when a call gives no bytes, as when the
        // file has shrunk since it was opened: with a length of 100 and reads of 60 and then 0,
        // the text is cut to 60 bytes.
        while (at < text.size() && (error = calls.readAt(handle, at, text.data() + at, text.size() - at, got)) == 0 && got > 0)
            at += got;
        text.resize(at);
        if (error) why = "cannot be read: " + SystemReason(error);
    }
    // Reached on each path after a successful open. A failed close does not change the answer, as
    // the bytes are already in text.
    static_cast<void>(calls.close(handle));
    return why;
}

// Adds to ofThisDrive and never resets it, so the caller passes zero. On an early return the count
// is untouched, which is why a missing or invalid file also gets the remark that no run is listed.
std::string Note(const std::filesystem::path& file, const std::string& driveBeganUtc, std::size_t& ofThisDrive) {
    Platform::PathKind kind{};
    // Asked before opening so that a missing file and a folder get their own wording. If stat
    // itself fails, the open below finds the reason.
    if (Platform::CurrentFileCalls().stat(Platform::ToNativePath(file.u16string()), kind) == 0) {
        if (kind == Platform::PathKind::Missing) return "metadata: missing";
        if (kind == Platform::PathKind::Directory) return "metadata: not valid (a folder, not a file)";
    }
    std::string text;
    if (const std::string why = ReadAsThePluginDoes(file, text); !why.empty()) return "metadata: not valid (" + why + ")";
    // The false turns parse exceptions off; bad JSON comes back as a discarded value instead.
    const Json m = Json::parse(text, nullptr, false);
    if (m.is_discarded()) return "metadata: not valid (not JSON)";
    if (const std::string fault = Fault(m); !fault.empty()) return "metadata: not valid (" + fault + ")";
    std::size_t stopped = 0;
    // Fault has already made sure that runs is an array of objects with a text startUtc, so
    // nothing here needs testing again.
    for (const Json& r : m["runs"]) {
        stopped += r.contains("stopUtc") ? 1 : 0;
        // Same fixed-width form: the text's order is the time's.
        ofThisDrive += r["startUtc"].get_ref<const std::string&>() >= driveBeganUtc ? 1 : 0;
    }
    const std::size_t runs = m["runs"].size();
    return "metadata: " + ShownPathText(file.filename()) + ", " + std::to_string(runs) + (runs == 1 ? " run (" : " runs (") +
           std::to_string(stopped) + " stopped in order)";
}

}  // namespace

std::string MetadataNote(const std::filesystem::path& csv, const std::string& driveBeganUtc) {
    std::filesystem::path file = csv;
    // Replaces only the last extension: a.b.csv leads to a.b.json.
    file.replace_extension(".json");
    std::size_t ofThisDrive = 0;
    std::string note = Note(file, driveBeganUtc, ofThisDrive);
    if (ofThisDrive == 0) note += "; no run of this drive is listed";
    return note;
}

std::string UtcTextNow() {
    using namespace std::chrono;
    // Cut to whole microseconds, the precision of the text, so a run that starts within the same
    // microsecond still compares as equal and is counted. The day is then split off, and the
    // remainder gives hours, minutes, seconds and a fraction padded to six digits: 5 microseconds
    // print as .000005.
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> time(now - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count()));
    return text;
}

}  // namespace VxHost
