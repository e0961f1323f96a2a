#include "export/LogMetadata.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "export/MetadataJson.h"
#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/OsErrors.h"
#include "platform/Paths.h"
#include "platform/ReplacedFile.h"
#include "platform/Utf.h"
#include "platform/WallClock.h"
#include "plugin/VelomarkPluginMain.h"

namespace LogMetadata {

namespace {

using Json::Value;

constexpr char FormatName[] = "velomark-log-metadata";
constexpr int FormatVersion = 1;

// Days since 1970-01-01 as a proleptic Gregorian date.
void CivilDate(std::int64_t days, int& year, int& month, int& day) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void Digits(std::string& text, std::int64_t value, int width) {
    char digits[20];
    for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    text.append(digits, static_cast<std::size_t>(width));
}

// ISO 8601 with microseconds: the UTC instant shifted by offsetSeconds, ending in "Z" for UTC and in
// the offset ("+01:00") otherwise.
std::string IsoTime(std::int64_t utcMicroseconds, int offsetSeconds, bool utc) {
    const std::int64_t local = utcMicroseconds + std::int64_t{offsetSeconds} * 1'000'000;
    std::int64_t seconds = local / 1'000'000, micro = local % 1'000'000;
    if (micro < 0) micro += 1'000'000, --seconds;
    std::int64_t days = seconds / 86400, inDay = seconds % 86400;
    if (inDay < 0) inDay += 86400, --days;
    int year = 0, month = 0, day = 0;
    CivilDate(days, year, month, day);
    std::string text;
    Digits(text, year, 4), text += '-', Digits(text, month, 2), text += '-', Digits(text, day, 2), text += 'T';
    Digits(text, inDay / 3600, 2), text += ':', Digits(text, inDay / 60 % 60, 2), text += ':';
    Digits(text, inDay % 60, 2), text += '.', Digits(text, micro, 6);
    if (utc) {
        text += 'Z';
    } else {
        const int magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
        text += offsetSeconds < 0 ? '-' : '+';
        Digits(text, magnitude / 3600, 2), text += ':', Digits(text, magnitude / 60 % 60, 2);
    }
    return text;
}

// The UTC instant, in microseconds, of a counter value near the pair's.
std::int64_t UtcMicrosecondsAt(const Platform::ClockPair& pair, std::int64_t counter, std::int64_t frequency) {
    const double shift = static_cast<double>(counter - pair.counter) * 1e9 / static_cast<double>(frequency);
    const std::int64_t nanoseconds = pair.utcNanoseconds + std::llround(shift);
    return nanoseconds / 1000 + (nanoseconds % 1000 >= 500 ? 1 : 0);
}

// The line number the next record of the file gets: 2 for a file that is missing or empty (its first
// record comes after the header), else one after its last line. Read in large blocks, only for a
// file that is appended to. Nothing when the file cannot be read.
std::optional<std::int64_t> NextLine(std::u16string_view csvPath) {
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = 0;
    const int error = calls.openSized(Platform::ToNativePath(csvPath), Platform::OpenMode::Read, handle, length);
    if (error == Platform::OsError::FileNotFound) return 2;
    if (error) return std::nullopt;
    std::int64_t lines = 0;
    bool endsWithBreak = true;
    std::string block(std::size_t{1} << 17, '\0');
    std::uint64_t at = 0;
    bool failed = false;
    for (;;) {
        std::size_t got = 0;
        if (calls.readAt(handle, at, block.data(), block.size(), got) != 0) {
            failed = true;
            break;
        }
        if (got == 0) break;
        const char* from = block.data();
        const char* const end = from + got;
        while (const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from))) {
            ++lines;
            from = static_cast<const char*>(found) + 1;
        }
        endsWithBreak = block[got - 1] == '\n';
        at += got;
    }
    static_cast<void>(calls.close(handle));
    if (failed) return std::nullopt;
    if (!endsWithBreak) ++lines;
    return lines < 1 ? 2 : lines + 1;
}

std::string FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(Platform::PathSeparator);
    return Platform::ToUtf8(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The shortest text that reads back as the same double, the same on every locale.
std::string NumberText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string NumberText(std::int64_t value) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The metadata read back, when it is one of ours; nothing for anything else, which is left alone.
std::optional<Value> Ours(const std::string& text) {
    std::optional<Value> document = Json::Parse(text);
    if (!document || document->kind != Value::Kind::Object) return std::nullopt;
    const Value* format = document->Find("format");
    const Value* version = document->Find("formatVersion");
    const Value* runs = document->Find("runs");
    if (!format || !format->IsString(FormatName) || !version || version->kind != Value::Kind::Number ||
        version->text != NumberText(std::int64_t{FormatVersion}) || !runs || runs->kind != Value::Kind::Array)
        return std::nullopt;
    return document;
}

Value NewDocument(const RunStart& start) {
    using namespace VelomarkPluginMain;
    Value plugin = Json::Object();
    plugin.Set("title", Json::String(Platform::ToUtf8(PluginTitle)));
    plugin.Set("version", Json::String(Platform::ToUtf8(PluginVersion)));
    plugin.Set("vendor", Json::String(Platform::ToUtf8(PluginVendor)));
    Value document = Json::Object();
    document.Set("format", Json::String(FormatName));
    document.Set("formatVersion", Json::Number(NumberText(std::int64_t{FormatVersion})));
    document.Set("plugin", std::move(plugin));
    document.Set("csv", Json::String(FileNameOf(start.csvPath)));
    document.Set("road", Json::String(Platform::ToUtf8(start.road)));
    document.Set("driverIndex", Json::Number(NumberText(std::int64_t{start.driverIndex})));
    document.Set("session", Json::String(Platform::ToUtf8(start.session)));
    document.Set("runs", Json::Array());
    return document;
}

}  // namespace

std::u16string MetadataFileName(std::u16string_view csvPath) {
    std::u16string name(csvPath);
    if (name.ends_with(u".csv")) name.resize(name.size() - 4);
    return name + u".json";
}

void Sidecar::RunStarted(const RunStart& start) noexcept {
    try {
        const Platform::ClockPair pair = Platform::ReadClockPair();
        const std::int64_t startUtc = UtcMicrosecondsAt(pair, start.startCounter, start.frequency);
        const std::optional<std::int64_t> startLine = NextLine(start.csvPath);
        if (!startLine) return;
        ListedRun run{MetadataFileName(start.csvPath), IsoTime(startUtc, 0, true),
                      NumberText(static_cast<double>(start.startCounter) / static_cast<double>(start.frequency)),
                      start.startCounter, start.frequency};
        const int offset = Platform::UtcOffsetSeconds(startUtc / 1'000'000);
        Value entry = Json::Object();
        entry.Set("startUtc", Json::String(run.startUtc));
        entry.Set("startLocal", Json::String(IsoTime(startUtc, offset, false)));
        entry.Set("monotonicStart", Json::Number(run.monotonicStart));
        entry.Set("counterFrequency", Json::Number(NumberText(start.frequency)));
        entry.Set("startLine", Json::Number(NumberText(*startLine)));
        bool listed = false;
        const int error = Platform::ReplaceFile(run.metadataPath, [&](const std::optional<std::string>& current) {
            std::optional<Value> document = current ? Ours(*current) : NewDocument(start);
            if (!document) return std::optional<std::string>();
            document->Find("runs")->items.push_back(entry);
            std::optional<std::string> text = Json::Text(*document);
            listed = true;
            return text;
        });
        if (error == 0 && listed) run_ = std::move(run);
    } catch (...) {
        // The log goes on without its metadata.
    }
}

void Sidecar::RunStopped() noexcept {
    if (!run_) return;
    try {
        const ListedRun run = std::move(*run_);
        run_.reset();
        const Platform::ClockPair pair = Platform::ReadClockPair();
        const double stopTime =
            static_cast<double>(pair.counter - run.startCounter) / static_cast<double>(run.frequency);
        const std::string stopUtc = IsoTime(UtcMicrosecondsAt(pair, pair.counter, run.frequency), 0, true);
        static_cast<void>(Platform::ReplaceFile(run.metadataPath, [&](const std::optional<std::string>& current) {
            std::optional<Value> document = current ? Ours(*current) : std::nullopt;
            if (!document) return std::optional<std::string>();
            // The run is the one with its start and no stop yet; another host's run differs in its
            // start on the counter or on UTC.
            for (Value& entry : document->Find("runs")->items) {
                if (entry.kind != Value::Kind::Object || entry.Find("stopUtc")) continue;
                const Value* utc = entry.Find("startUtc");
                const Value* monotonic = entry.Find("monotonicStart");
                if (!utc || !utc->IsString(run.startUtc) || !monotonic || monotonic->kind != Value::Kind::Number ||
                    monotonic->text != run.monotonicStart)
                    continue;
                entry.Set("stopUtc", Json::String(stopUtc));
                entry.Set("stopTime", Json::Number(NumberText(stopTime)));
                return std::optional<std::string>(Json::Text(*document));
            }
            return std::optional<std::string>();
        }));
    } catch (...) {
        run_.reset();
    }
}

}  // namespace LogMetadata
