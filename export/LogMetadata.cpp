#include "export/LogMetadata.h"

#include <algorithm>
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
// the offset ("+01:00") otherwise; offsetSeconds must be whole minutes for the two to agree.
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

// The length of the log file when its run starts; 0 for a missing file, nothing when it cannot be
// opened (the run is then not listed: where its records begin is not known).
std::optional<std::uint64_t> LengthAtStart(std::u16string_view csvPath) {
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = 0;
    const int error = calls.openSized(Platform::ToNativePath(csvPath), Platform::OpenMode::Read, handle, length);
    if (error == Platform::OsError::FileNotFound) return 0;
    if (error) return std::nullopt;
    static_cast<void>(calls.close(handle));
    return length;
}

// The line number of the first record after the file's first length bytes: 2 when they are empty (the
// first record comes after the header), else one after their last line. Read in large blocks, only
// for a file that is appended to. Nothing when the file cannot be read.
std::optional<std::int64_t> LineAfter(std::u16string_view csvPath, std::uint64_t length) {
    if (length == 0) return 2;
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t now = 0;
    if (calls.openSized(Platform::ToNativePath(csvPath), Platform::OpenMode::Read, handle, now) != 0) return std::nullopt;
    std::int64_t lines = 0;
    bool endsWithBreak = true;
    std::string block(std::size_t{1} << 17, '\0');
    std::uint64_t at = 0;
    bool failed = false;
    while (at < length) {
        std::size_t got = 0;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - at));
        if (calls.readAt(handle, at, block.data(), want, got) != 0) {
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

// The start as the switching thread saw it; the rest is worked out on the writer's thread.
struct StartFacts {
    std::uint64_t run;
    PluginIdentity identity;
    std::u16string csvPath, road, session;
    std::uint16_t driverIndex;
    std::int64_t startCounter, frequency;
    Platform::ClockPair pair;
    std::uint64_t csvLength;
    RunCause cause;
};

Value NewDocument(const StartFacts& start) {
    Value plugin = Json::Object();
    plugin.Set("title", Json::String(Platform::ToUtf8(start.identity.title)));
    plugin.Set("version", Json::String(Platform::ToUtf8(start.identity.version)));
    plugin.Set("vendor", Json::String(Platform::ToUtf8(start.identity.vendor)));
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

// {"kind": ..., "text": ...} as the runs' startCause and stopCause; nothing for a cause not known.
std::optional<Value> CauseValue(const RunCause& cause) {
    using K = RunCause::Kind;
    const char* kind = nullptr;
    bool withText = false;
    switch (cause.kind) {
        case K::None: return std::nullopt;
        case K::WaypointCommand: kind = "waypointCommand", withText = true; break;
        case K::ScenarioEvent: kind = "scenarioEvent", withText = true; break;
        case K::EndOfDriving: kind = "endOfDriving"; break;
        case K::ScenarioStopped: kind = "scenarioStopped"; break;
        case K::Unload: kind = "unload"; break;
        case K::StartWhileLogging: kind = "startWhileLogging"; break;
    }
    Value value = Json::Object();
    value.Set("kind", Json::String(kind));
    if (withText) value.Set("text", Json::String(Platform::ToUtf8(cause.text)));
    return value;
}

}  // namespace

struct Sidecar::Runs {
    std::optional<StartFacts> awaiting;  // started, its first record not yet seen
    struct Listed {
        std::uint64_t run;
        std::u16string metadataPath;
        std::string startUtc;
        std::string monotonicStart;  // its text in the file
        std::int64_t startCounter;
        std::int64_t frequency;
    };
    std::optional<Listed> listed;

    void List(std::uint64_t run) noexcept;
    void Stop(std::uint64_t run, const Platform::ClockPair& pair, const RunCause& cause) noexcept;
};

std::u16string MetadataFileName(std::u16string_view csvPath) {
    std::u16string name(csvPath);
    if (name.ends_with(u".csv")) name.resize(name.size() - 4);
    return name + u".json";
}

std::string LocalTimeText(std::int64_t utcMicroseconds) {
    const std::int64_t seconds = utcMicroseconds / 1'000'000 - (utcMicroseconds % 1'000'000 < 0 ? 1 : 0);
    const int offset = Platform::UtcOffsetSeconds(seconds);
    // To the nearest minute, halves away from zero.
    const int minutes = (offset >= 0 ? offset + 30 : offset - 30) / 60;
    return IsoTime(utcMicroseconds, minutes * 60, false);
}

Sidecar::Sidecar(const PluginIdentity& identity) : identity_(identity) {}
Sidecar::~Sidecar() { writer_.Finish(); }

void Sidecar::RunStarted(const RunStart& start) noexcept {
    running_ = false;
    awaitingRecord_.store(false);
    if (!enabled_) return;
    try {
        const Platform::ClockPair pair = Platform::ReadClockPair();
        const std::optional<std::uint64_t> length = LengthAtStart(start.csvPath);
        if (!length) return;
        if (!runs_) runs_ = std::make_unique<Runs>();
        const std::uint64_t run = ++runNumber_;
        StartFacts facts{run,
                         identity_,
                         std::u16string(start.csvPath),
                         std::u16string(start.road),
                         std::u16string(start.session),
                         start.driverIndex,
                         start.startCounter,
                         start.frequency,
                         pair,
                         *length,
                         start.cause};
        writer_.Hand([runs = runs_.get(), facts = std::move(facts)]() mutable noexcept {
            runs->awaiting = std::move(facts);
        });
        running_ = true;
        awaitedRun_.store(run, std::memory_order_relaxed);
        awaitingRecord_.store(true, std::memory_order_release);
    } catch (...) {
        // The log goes on without its metadata.
    }
}

void Sidecar::FirstRecordWritten() noexcept {
    if (!awaitingRecord_.exchange(false, std::memory_order_acq_rel)) return;
    const std::uint64_t run = awaitedRun_.load(std::memory_order_relaxed);
    try {
        writer_.Hand([runs = runs_.get(), run]() noexcept { runs->List(run); });
    } catch (...) {
    }
}

void Sidecar::RunStopped(const RunCause& cause) noexcept {
    if (!running_) return;
    running_ = false;
    awaitingRecord_.store(false);
    try {
        const Platform::ClockPair pair = Platform::ReadClockPair();
        writer_.Hand([runs = runs_.get(), run = runNumber_, pair, cause]() noexcept { runs->Stop(run, pair, cause); });
    } catch (...) {
    }
}

namespace {

// Where a run that started at startLine and startUtc goes among the listed runs, so that they stay
// in the order they started: a run is listed at its first record, and another host logging into
// the same file may write its first record sooner though it started later. The file only grows,
// so a later start has the same start line or a later one; equal lines go by startUtc (whose texts
// sort as their times do).
std::size_t PlaceInStartOrder(const std::vector<Json::Value>& runs, std::int64_t startLine, const std::string& startUtc) {
    std::size_t place = runs.size();
    while (place > 0) {
        const Json::Value& before = runs[place - 1];
        const Json::Value* line = before.Find("startLine");
        const Json::Value* utc = before.Find("startUtc");
        if (!line || line->kind != Json::Value::Kind::Number || !utc || utc->kind != Json::Value::Kind::String) break;
        std::int64_t beforeLine = 0;
        const auto [end, error] = std::from_chars(line->text.data(), line->text.data() + line->text.size(), beforeLine);
        if (error != std::errc() || end != line->text.data() + line->text.size()) break;
        if (beforeLine < startLine || (beforeLine == startLine && utc->text <= startUtc)) break;
        --place;
    }
    return place;
}

}  // namespace

void Sidecar::Runs::List(std::uint64_t run) noexcept {
    if (!awaiting || awaiting->run != run) return;
    try {
        const StartFacts start = std::move(*awaiting);
        awaiting.reset();
        const std::int64_t startUtc = UtcMicrosecondsAt(start.pair, start.startCounter, start.frequency);
        const std::optional<std::int64_t> startLine = LineAfter(start.csvPath, start.csvLength);
        if (!startLine) return;
        Listed entryOf{run, MetadataFileName(start.csvPath), IsoTime(startUtc, 0, true),
                       NumberText(static_cast<double>(start.startCounter) / static_cast<double>(start.frequency)),
                       start.startCounter, start.frequency};
        Value entry = Json::Object();
        entry.Set("startUtc", Json::String(entryOf.startUtc));
        entry.Set("startLocal", Json::String(LocalTimeText(startUtc)));
        entry.Set("monotonicStart", Json::Number(entryOf.monotonicStart));
        entry.Set("counterFrequency", Json::Number(NumberText(start.frequency)));
        entry.Set("startLine", Json::Number(NumberText(*startLine)));
        if (std::optional<Value> cause = CauseValue(start.cause)) entry.Set("startCause", std::move(*cause));
        bool added = false;
        const int error = Platform::ReplaceFile(entryOf.metadataPath, [&](const std::optional<std::string>& current) {
            added = false;
            std::optional<Value> document = current ? Ours(*current) : NewDocument(start);
            if (!document) return std::optional<std::string>();
            std::vector<Value>& runs = document->Find("runs")->items;
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(PlaceInStartOrder(runs, *startLine, entryOf.startUtc)),
                        entry);
            std::optional<std::string> text = Json::Text(*document);
            added = true;
            return text;
        });
        if (error == 0 && added) listed = std::move(entryOf);
    } catch (...) {
        // The log goes on without its metadata.
    }
}

void Sidecar::Runs::Stop(std::uint64_t run, const Platform::ClockPair& pair, const RunCause& cause) noexcept {
    if (awaiting && awaiting->run == run) awaiting.reset();  // it wrote no record: never listed
    if (!listed || listed->run != run) return;
    try {
        const Listed entryOf = std::move(*listed);
        listed.reset();
        const double stopTime =
            static_cast<double>(pair.counter - entryOf.startCounter) / static_cast<double>(entryOf.frequency);
        const std::string stopUtc = IsoTime(UtcMicrosecondsAt(pair, pair.counter, entryOf.frequency), 0, true);
        const std::optional<Value> stopCause = CauseValue(cause);
        static_cast<void>(Platform::ReplaceFile(entryOf.metadataPath, [&](const std::optional<std::string>& current) {
            std::optional<Value> document = current ? Ours(*current) : std::nullopt;
            if (!document) return std::optional<std::string>();
            // The run is the one with its start and no stop yet; another host's run differs in its
            // start on the counter or on UTC.
            for (Value& entry : document->Find("runs")->items) {
                if (entry.kind != Value::Kind::Object || entry.Find("stopUtc")) continue;
                const Value* utc = entry.Find("startUtc");
                const Value* monotonic = entry.Find("monotonicStart");
                if (!utc || !utc->IsString(entryOf.startUtc) || !monotonic || monotonic->kind != Value::Kind::Number ||
                    monotonic->text != entryOf.monotonicStart)
                    continue;
                entry.Set("stopUtc", Json::String(stopUtc));
                entry.Set("stopTime", Json::Number(NumberText(stopTime)));
                if (stopCause) entry.Set("stopCause", *stopCause);
                return std::optional<std::string>(Json::Text(*document));
            }
            return std::optional<std::string>();
        }));
    } catch (...) {
    }
}

}  // namespace LogMetadata
