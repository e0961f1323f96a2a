// The log callback: one CSV record per reported car instance.
#include <cstdint>
#include <stdexcept>
#include <string>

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

// Appends the column texts of one record; every column after the first starts with ",".
class RecordLine {
public:
    explicit RecordLine(std::u16string& text) noexcept : text_(text) {}

    RecordLine& Next() {
        text_ += u',';
        return *this;
    }
    void Text(std::u16string_view value) { text_ += value; }
    void General(double value) {
        char digits[NumberText::GeneralCapacity];
        text_.append(digits, NumberText::General(value, digits));
    }
    void TwoDecimal(float value) {
        char digits[NumberText::TwoDecimalCapacity];
        text_.append(digits, NumberText::TwoDecimal(value, digits));
    }
    void Integer(std::int32_t value) {
        char digits[NumberText::IntegerCapacity];
        text_.append(digits, NumberText::Integer(value, digits));
    }

private:
    std::u16string& text_;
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
            line.Text(u"  ");
            line.Text(LightNames[static_cast<std::size_t>(bit)]);
        }
    }
    line.Next().Text(car.GetAutomaticControl() ? u"Auto" : u"Manual");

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
        line.Next().Text(u"N/A");
        line.Next().Text(u"N/A");
        line.Next().Text(u"N/A");
    }
    line.Next().Text(car.GetInIntersection() ? u"True" : u"False");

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
}

// One line buffer per thread, kept between records so that a record allocates nothing for it.
std::u16string& LineBuffer() {
    thread_local std::u16string line = [] {
        std::u16string text;
        text.reserve(2048);
        return text;
    }();
    line.clear();
    return line;
}

}  // namespace

void TVelomarkPlugin::OnInstanceLog(double, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info) {
    if (!IsLoggedKind(info.Kind)) return;

    Platform::TextFile file;
    file.Assign(p_currentFileName, Platform::SystemCodePage);
    const bool created = !Platform::FileExists(p_currentFileName);
    if (created)
        file.Rewrite();
    else
        file.Append();

    try {
        // A file that an earlier record created but could neither fill nor remove again (the OS
        // failing both) is still empty: it gets its header all the same.
        const bool headerDue = created || file.Length() == 0;
        std::u16string& text = LineBuffer();
        RecordLine line(text);
        if (const auto car = Vx::VxQuery<Vx::IVxCarInstance>(object)) BuildRecord(*car, p_LogStartT, p_frequency, line);
        if (headerDue) {
            file.Write(GetFileHeader());
            file.WriteLine();
        }
        file.Write(text);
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
