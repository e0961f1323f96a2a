// The log callback: one CSV record per reported car instance.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/CsvColumns.h"
#include "export/NumberText.h"
#include "platform/FileSystem.h"
#include "platform/PerformanceCounter.h"
#include "platform/TextFile.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

namespace {

// The kinds of instance that are logged: the set holding kind 0 alone.
constexpr bool IsLoggedKind(std::uint8_t kind) noexcept { return kind == 0; }

constexpr std::int32_t LightCount = static_cast<std::int32_t>(LightNames.size());

// Writes the column texts of one record into the file's buffer. Every column after the first starts
// with ","; the comma waits for its column's text, so that a number and its comma go in together.
class RecordLine {
public:
    explicit RecordLine(Platform::TextFile& file) noexcept : file_(file) {}

    // Starts the next column.
    RecordLine& Next() {
        if (comma_) file_.WriteAscii(std::string_view(",", 1));  // the column before was empty
        comma_ = true;
        return *this;
    }
    void Text(std::u16string_view value) {
        Flush();
        file_.Write(value);
    }
    void Ascii(std::string_view value) {
        Flush();
        file_.WriteAscii(value);
    }
    void General(double value) {
        char text[1 + NumberText::GeneralCapacity];
        Put(text, NumberText::General(value, text + 1));
    }
    void TwoDecimal(float value) {
        char text[1 + NumberText::TwoDecimalCapacity];
        Put(text, NumberText::TwoDecimal(value, text + 1));
    }
    void Integer(std::int32_t value) {
        char text[1 + NumberText::IntegerCapacity];
        Put(text, NumberText::Integer(value, text + 1));
    }
    // Ends the line's last column.
    void Finish() { Flush(); }

private:
    void Flush() {
        if (comma_) file_.WriteAscii(std::string_view(",", 1));
        comma_ = false;
    }
    // text[0] is free for the comma; the column's text runs from text + 1 to end.
    void Put(char* text, const char* end) {
        text[0] = ',';
        const char* begin = comma_ ? text : text + 1;
        comma_ = false;
        file_.WriteAscii({begin, static_cast<std::size_t>(end - begin)});
    }

    Platform::TextFile& file_;
    bool comma_ = false;
};

// Elapsed seconds between two counter readings; a difference beyond 64 bits raises.
double ElapsedSeconds(std::int64_t now, std::int64_t start, std::int64_t frequency) {
    std::int64_t counts = 0;
    if (__builtin_sub_overflow(now, start, &counts)) throw std::overflow_error("Integer overflow");
    return static_cast<double>(counts) / static_cast<double>(frequency);
}

// Each value is asked of the host at the moment its column is built, in column order. A second
// ask for the model, trailer or road that yields nil (a host that changed its answer) gives an
// empty name.
void BuildRecord(Vx::IVxCarInstance& car, std::int64_t logStart, std::int64_t frequency, RecordLine& line) {
    line.General(ElapsedSeconds(Platform::ReadPerformanceCounter(), logStart, frequency));

    line.Next();
    if (car.GetModel())
        if (const auto model = car.GetModel()) line.Text(model->GetName());
    line.Next();
    if (car.GetModel()) line.Integer(car.GetInstanceID());
    line.Next().Text(car.GetDescription());

    line.Next().TwoDecimal(car.GetPosition().X);
    line.Next().TwoDecimal(car.GetPosition().Y);
    line.Next().TwoDecimal(car.GetPosition().Z);
    line.Next().General(car.GetYawAngle());
    line.Next().General(car.GetPitchAngle());
    line.Next().General(car.GetRollAngle());
    line.Next().TwoDecimal(car.GetDirection().X);
    line.Next().TwoDecimal(car.GetDirection().Y);
    line.Next().TwoDecimal(car.GetDirection().Z);

    line.Next().General(car.GetRPM());
    line.Next().Integer(car.GetGearNumber());
    line.Next().TwoDecimal(car.GetSpeedVector().X);
    line.Next().TwoDecimal(car.GetSpeedVector().Y);
    line.Next().TwoDecimal(car.GetSpeedVector().Z);
    line.Next().General(car.GetSpeedInKmPerHour());
    line.Next().General(car.GetSpeedInMetresPerSecond());
    line.Next().TwoDecimal(car.GetLocalAcceleration().X);
    line.Next().TwoDecimal(car.GetLocalAcceleration().Y);
    line.Next().TwoDecimal(car.GetLocalAcceleration().Z);
    line.Next().TwoDecimal(car.GetRotationalSpeed().Yaw);
    line.Next().TwoDecimal(car.GetRotationalSpeed().Pitch);
    line.Next().TwoDecimal(car.GetRotationalSpeed().Roll);
    line.Next().TwoDecimal(car.GetRotationalAcceleration().Yaw);
    line.Next().TwoDecimal(car.GetRotationalAcceleration().Pitch);
    line.Next().TwoDecimal(car.GetRotationalAcceleration().Roll);
    line.Next().General(car.GetDistanceTravelled());

    line.Next().General(car.GetSteering());
    line.Next().General(car.GetSteeringVelocity());
    line.Next().General(car.GetTurningCurvature());
    line.Next().General(car.GetThrottle());
    line.Next().General(car.GetBrake());

    // The light set is asked once per listed bit; bits 17 to 31 are never looked at.
    line.Next();
    for (std::int32_t bit = 0; bit < LightCount; ++bit) {
        if ((car.GetLightState() >> bit) & 1u) {
            line.Ascii("  ");
            line.Text(LightNames[static_cast<std::size_t>(bit)]);
        }
    }
    line.Next().Ascii(car.GetAutomaticControl() ? "Auto" : "Manual");

    line.Next().General(car.GetDragForce());
    line.Next().General(car.GetMass());
    line.Next().General(car.GetWheelBase());

    // The trailer's name comes from the trailer object, its numbers from the car instance.
    line.Next();
    if (car.GetTrailer()) {
        if (const auto trailer = car.GetTrailer()) line.Text(trailer->GetName());
        line.Next().General(car.GetTrailerAngle());
        line.Next().General(car.GetTrailerPitchAngle());
        line.Next().General(car.GetTrailerWheelbase());
    } else {
        line.Next().Ascii("N/A");
        line.Next().Ascii("N/A");
        line.Next().Ascii("N/A");
    }
    line.Next().Ascii(car.GetInIntersection() ? "True" : "False");

    line.Next();
    if (car.GetRoad())
        if (const auto road = car.GetRoad()) line.Text(road->GetName());
    line.Next().General(car.GetDistanceAlongRoad());
    line.Next().General(car.GetDistanceToLeftBorder());
    line.Next().General(car.GetDistanceToRightBorder());
    line.Next().General(car.GetCarriagewayWidth());
    line.Next().General(car.GetOffsetFromRoadCenter());
    line.Next().General(car.GetOffsetFromLaneCenter());
    line.Next().General(car.GetRoadLongitudinalSlope());
    line.Next().General(car.GetRoadLateralSlope());
    line.Next().Integer(car.GetLaneNumber());
    line.Next().TwoDecimal(car.GetLaneDirection().X);
    line.Next().TwoDecimal(car.GetLaneDirection().Y);
    line.Next().TwoDecimal(car.GetLaneDirection().Z);
    line.Next().General(car.GetLaneCurvature());
    line.Finish();
}

// One text file object kept across records and bound anew for each: its buffer keeps its room and
// the name its OS form between records, so a record allocates nothing for them. A record that finds
// it in use (another thread, or a host that reports from inside a getter) works with its own.
// A static rather than a thread-local object: thread-local objects of a library the host loads and
// unloads at run time are a known source of crashes at thread or process exit.
class ReusedFile {
public:
    ReusedFile() : file_(Shared().busy.exchange(true, std::memory_order_acquire) ? own_ : Shared().file) {}
    ~ReusedFile() {
        if (&file_ != &own_) Shared().busy.store(false, std::memory_order_release);
    }
    ReusedFile(const ReusedFile&) = delete;
    ReusedFile& operator=(const ReusedFile&) = delete;
    Platform::TextFile& operator*() noexcept { return file_; }

private:
    struct Slot {
        Platform::TextFile file;
        std::atomic<bool> busy{false};
    };
    static Slot& Shared() {
        static Slot slot;
        return slot;
    }
    Platform::TextFile own_;
    Platform::TextFile& file_;
};

}  // namespace

void TVelomarkPlugin::OnInstanceLog(double, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info) {
    if (!IsLoggedKind(info.Kind)) return;

    ReusedFile lease;
    Platform::TextFile& file = *lease;
    file.Assign(p_currentFileName, Platform::SystemCodePage);
    const Platform::PathKind kind = Platform::FileKind(file.NativeName());
    const bool created = !Platform::IsFile(kind);
    if (created)
        file.Rewrite();
    else
        file.Append();

    try {
        // A file that holds nothing gets the header too: one an earlier record created but could
        // neither fill nor remove again (the OS failing both), or one a process left that stopped
        // between creating and writing it.
        const bool headerDue = created || kind == Platform::PathKind::EmptyFile;
        // Nothing reaches the file before Close, so the header can go into the buffer ahead of the
        // record that is built next: the file receives header and record in one write.
        if (headerDue) {
            file.Write(GetFileHeader());
            file.WriteLine();
        }
        RecordLine line(file);
        if (const auto car = Vx::VxQuery<Vx::IVxCarInstance>(object)) BuildRecord(*car, p_LogStartT, p_frequency, line);
        file.WriteLine();
        file.Close();
    } catch (...) {
        // A record that fails leaves no trace: nothing of it reaches the file, and a file this call
        // created goes again, so that the next record creates it with its header.
        file.Abandon();
        if (created) Platform::RemoveFile(p_currentFileName);
        throw;
    }
}

std::u16string TVelomarkPlugin::GetFileHeader() {
    std::u16string header;
    header.reserve(1024);
    for (const std::u16string_view name : ColumnNames) {
        header += name;
        header += u',';
    }
    return header;
}

}  // namespace VelomarkPluginMain
