// libFuzzer target for the record path: the input decides every value a car instance's getters
// return (NaN, infinities, subnormals, huge and tiny magnitudes, texts with ",", '"', CR, LF, NUL and
// unpaired surrogates, very long descriptions, no model, trailer or road), the kind of the report,
// whether the object is a car instance, whether the file exists, and the counter start and
// frequency. The plug-in's log callback writes the record; what the file gains must be exactly the
// header (for a new file) and a line built by the slow reference rendering below (with the number
// texts of tests/support), which shares no code with the plug-in's number texts or its quoting of
// host texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/CsvColumns.h"
#include "platform/PerformanceCounter.h"
#include "tests/support/CsvText.h"
#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ReferenceNumberText.h"
#include "tests/support/ScratchFolder.h"

namespace {

using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

// ---- what the fuzzer's bytes decide

double Double(FuzzedDataProvider& in) {
    // These 39 entries answer choice bytes 0 to 38. Growing the table takes bytes away from the
    // scaled branch below, which ends at 95, and shifts what saved inputs mean. Several entries
    // crowd around 1e15 and 1e-5, so that rounding to 15 digits is tried on both sides of those
    // values.
    static const double Special[] = {
        0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), DBL_MIN, -DBL_MIN,
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX,
        1e15, 999999999999999.0, 999999999999999.4, 999999999999999.5, 999999999999999.6, 1e15 - 0.25,
        0.00001, 0.0000099999999999999995, 0.000009999999999999995, 0.00000999999999999999, 1e-5 * (1 - 1e-16),
        123456789012345.6, 0.1, 1.0 / 3.0, 2.5, 0.125, -1e300, 1e-300, 5e-324, 9.999999999999999e22,
        0.5, 1.5, 1e16, 1e-6, 100.0, 12.5, -3.0,
    };
    const std::uint8_t choice = in.ConsumeIntegral<std::uint8_t>();
    if (choice < std::size(Special)) return Special[choice];
    if (choice < 96) {
        // A decimal-looking value of a chosen magnitude, where rounding to 15 digits matters.
        const double mantissa = static_cast<double>(in.ConsumeIntegral<std::int64_t>()) / 9.2233720368547758e18;
        // The divisor is 2^63, so the mantissa lies between -1 and 1. The exponent range runs past
        // both ends of double: a scale of 2^-1080 can underflow to a subnormal or zero, and 2^1030
        // can overflow to infinity.
        return std::ldexp(mantissa, in.ConsumeIntegralInRange<int>(-1080, 1030));
    }
    // Bytes from 96 up take 64 raw bits, which reaches NaNs with unusual payloads and every
    // exponent.
    return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
}

float Float(FuzzedDataProvider& in) {
    // 0.125f and 0.375f are exact ties at two decimals, while 0.005f, 2.675f and 99.995f only come
    // near one because binary cannot hold them. -0.001f rounds to zero from below, and 16777217.0f
    // is itself stored as 16777216.
    static const float Special[] = {
        0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), FLT_MIN, -FLT_MIN,
        std::numeric_limits<float>::denorm_min(), FLT_MAX, -FLT_MAX, 0.1f, 0.005f, 0.015f, 0.125f, 0.375f,
        -0.001f, -0.005f, 2.675f, 1e10f, 16777217.0f, 0.00001f, 1e-6f, 99.995f,
    };
    const std::uint8_t choice = in.ConsumeIntegral<std::uint8_t>();
    if (choice < std::size(Special)) return Special[choice];
    return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
}

std::u16string Text(FuzzedDataProvider& in) {
    // Lone surrogate halves stand here as separate units, so that they turn up unpaired, in the
    // wrong order, or by chance as a valid pair. Bytes 16 to 127 then give plain ASCII, and higher
    // ones an arbitrary 16-bit unit.
    static const char16_t Special[] = {u',', u'\r', u'\n', 0, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                       u'a', 0x00E9, 0x20AC, 0xFFFD, 0xFFFF, u' ', u'"', u';'};
    const std::uint8_t length = in.ConsumeIntegral<std::uint8_t>();
    std::u16string text;
    for (int i = 0; i < length % 48; ++i) {
        const std::uint8_t choice = in.ConsumeIntegral<std::uint8_t>();
        if (choice < std::size(Special)) text += Special[choice];
        else if (choice < 128) text += static_cast<char16_t>(choice);
        else text += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
    }
    // Now and then a very long text: the pattern repeated.
    if (length == 255 && !text.empty()) {
        // Only length byte 255 gets here, and 255 % 48 makes the pattern 15 units long, so the
        // result has between 1,500 and 60,000 units.
        const std::size_t times = in.ConsumeIntegralInRange<std::size_t>(100, 4000);
        // The pattern is copied first because text grows in the loop; appending text to itself
        // would double it each time.
        std::u16string pattern = text;
        for (std::size_t i = 1; i < times; ++i) text += pattern;
    }
    return text;
}

// No name and an empty name are different cases: the first is nullopt, the second a present text
// of length zero, and the rendering treats them differently. Exhausted input yields a zero byte
// here, hence no name.
std::optional<std::u16string> Name(FuzzedDataProvider& in) {
    if (in.ConsumeIntegral<std::uint8_t>() % 4 == 0) return std::nullopt;
    return Text(in);
}

// The braces matter: a braced list is evaluated left to right, so the components take their bytes
// in a fixed order, which ordinary function arguments would not guarantee.
Vx::TVxVector3 Vector(FuzzedDataProvider& in) { return {Float(in), Float(in), Float(in)}; }
Vx::TVxRotation3 Rotation(FuzzedDataProvider& in) { return {Float(in), Float(in), Float(in)}; }

// The order of these reads decides which bytes feed which value. Moving or inserting a line
// changes what saved inputs reproduce. Values that would be related in a real car, such as the two
// speeds, are drawn independently, so a mix-up between columns shows.
TestHost::CarState Car(FuzzedDataProvider& in) {
    TestHost::CarState s;
    s.model = Name(in);
    s.instanceId = in.ConsumeIntegral<std::int32_t>();
    s.description = Text(in);
    s.position = Vector(in);
    s.yawAngle = Double(in);
    s.pitchAngle = Double(in);
    s.rollAngle = Double(in);
    s.direction = Vector(in);
    s.rpm = Double(in);
    s.gearNumber = in.ConsumeIntegral<std::int32_t>();
    s.speedVector = Vector(in);
    s.speedInKmPerHour = Double(in);
    s.speedInMetresPerSecond = Double(in);
    s.localAcceleration = Vector(in);
    s.rotationalSpeed = Rotation(in);
    s.rotationalAcceleration = Rotation(in);
    s.distanceTravelled = Double(in);
    s.steering = Double(in);
    s.steeringVelocity = Float(in);
    s.turningCurvature = Float(in);
    s.throttle = Double(in);
    s.brake = Double(in);
    // All 32 bits are drawn although only 17 have a name; the others must add nothing to the
    // lights field.
    s.lightState = in.ConsumeIntegral<std::uint32_t>();
    s.automaticControl = in.ConsumeBool();
    s.dragForce = Double(in);
    s.mass = Double(in);
    s.wheelBase = Double(in);
    s.trailer = Name(in);
    s.trailerAngle = Double(in);
    s.trailerPitchAngle = Double(in);
    s.trailerWheelbase = Double(in);
    s.inIntersection = in.ConsumeBool();
    s.road = Name(in);
    s.distanceAlongRoad = Double(in);
    s.distanceToLeftBorder = Double(in);
    s.distanceToRightBorder = Double(in);
    s.carriagewayWidth = Double(in);
    s.offsetFromRoadCenter = Double(in);
    s.offsetFromLaneCenter = Double(in);
    s.roadLongitudinalSlope = Double(in);
    s.roadLateralSlope = Double(in);
    s.laneNumber = in.ConsumeIntegral<std::int32_t>();
    s.laneDirection = Vector(in);
    s.laneCurvature = Float(in);
    return s;
}

// ---- the slow reference rendering

// The reference number texts of tests/support, by short names.
constexpr auto& General = TestHost::ReferenceGeneral;
constexpr auto& TwoDecimal = TestHost::ReferenceTwoDecimal;

std::string Integer(std::int32_t v) { return std::to_string(v); }

// UTF-8, an unpaired surrogate giving U+FFFD.
std::string Utf8(const std::u16string& text) {
    std::string out;
    // Appends one code point in one to four bytes. For example U+20AC takes the three-byte branch
    // and gives E2 82 AC.
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end of the text falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra
            // increment then skips the low half.
            put(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Only this one unit is replaced, and the next is judged afresh: D800 D800 DC00 gives
            // U+FFFD followed by U+10000.
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

// A host text as a CSV field.
std::string Field(const std::u16string& text) { return TestHost::Quoted(Utf8(text)); }

// The index is the bit number in the light state, so the order is part of the format: bit 0 is
// MainRed and bit 16 is LowBeam.
constexpr const char* Lights[17] = {"MainRed",       "MainYellow",     "MainGreen",  "StraightRed", "StraightYellow",
                                    "StraightGreen", "RightRed",       "RightYellow", "RightGreen", "LeftRed",
                                    "LeftYellow",    "LeftGreen",      "LeftIndicator", "RightIndicator",
                                    "BrakeLight",    "HighBeam",       "LowBeam"};

// Every field after the time, in file order.
std::vector<std::string> Fields(const TestHost::CarState& s) {
    // The record is compared as one string, so a column added to, removed from or moved in the
    // plug-in's record needs the same change at the same place here.
    std::vector<std::string> f;
    f.push_back(s.model ? Field(*s.model) : "");
    // The id depends on the model: without a model it is left blank, even though the state still
    // holds a number.
    f.push_back(s.model ? Integer(s.instanceId) : "");
    f.push_back(Field(s.description));
    for (float c : {s.position.X, s.position.Y, s.position.Z}) f.push_back(TwoDecimal(c));
    for (double c : {s.yawAngle, s.pitchAngle, s.rollAngle}) f.push_back(General(c));
    for (float c : {s.direction.X, s.direction.Y, s.direction.Z}) f.push_back(TwoDecimal(c));
    f.push_back(General(s.rpm));
    f.push_back(Integer(s.gearNumber));
    for (float c : {s.speedVector.X, s.speedVector.Y, s.speedVector.Z}) f.push_back(TwoDecimal(c));
    f.push_back(General(s.speedInKmPerHour));
    f.push_back(General(s.speedInMetresPerSecond));
    for (float c : {s.localAcceleration.X, s.localAcceleration.Y, s.localAcceleration.Z}) f.push_back(TwoDecimal(c));
    for (float c : {s.rotationalSpeed.Yaw, s.rotationalSpeed.Pitch, s.rotationalSpeed.Roll}) f.push_back(TwoDecimal(c));
    for (float c : {s.rotationalAcceleration.Yaw, s.rotationalAcceleration.Pitch, s.rotationalAcceleration.Roll})
        f.push_back(TwoDecimal(c));
    f.push_back(General(s.distanceTravelled));
    f.push_back(General(s.steering));
    f.push_back(General(s.steeringVelocity));
    f.push_back(General(s.turningCurvature));
    f.push_back(General(s.throttle));
    f.push_back(General(s.brake));
    std::string lights;
    // Each name is preceded by two spaces, the first one included. A state of 0x14000 (bits 14 and
    // 16) gives "  BrakeLight  LowBeam", and a state with no named bit gives an empty field.
    for (int bit = 0; bit < 17; ++bit)
        if (s.lightState & (1u << bit)) lights += std::string("  ") + Lights[bit];
    f.push_back(lights);
    f.push_back(s.automaticControl ? "Auto" : "Manual");
    f.push_back(General(s.dragForce));
    f.push_back(General(s.mass));
    f.push_back(General(s.wheelBase));
    if (s.trailer) {
        f.push_back(Field(*s.trailer));
        for (double c : {s.trailerAngle, s.trailerPitchAngle, s.trailerWheelbase}) f.push_back(General(c));
    } else {
        // Without a trailer the three numbers in the state are still random, so this also checks
        // that the plug-in does not write them. The name is blank, while the numbers read N/A.
        f.insert(f.end(), {"", "N/A", "N/A", "N/A"});
    }
    f.push_back(s.inIntersection ? "True" : "False");
    // Unlike the trailer, a missing road blanks only its name; the distances and slopes after it
    // are still expected as numbers.
    f.push_back(s.road ? Field(*s.road) : "");
    for (double c : {s.distanceAlongRoad, s.distanceToLeftBorder, s.distanceToRightBorder, s.carriagewayWidth,
                     s.offsetFromRoadCenter, s.offsetFromLaneCenter, s.roadLongitudinalSlope, s.roadLateralSlope})
        f.push_back(General(c));
    f.push_back(Integer(s.laneNumber));
    for (float c : {s.laneDirection.X, s.laneDirection.Y, s.laneDirection.Z}) f.push_back(TwoDecimal(c));
    f.push_back(General(s.laneCurvature));
    return f;
}

// ---- the world: one recording host with the plug-in loaded, kept for the whole run

struct World {
    TestHost::RecordingHost host;
    std::filesystem::path file;
    std::string header;
};
// Created once in LLVMFuzzerInitialize and never deleted, because the exit handler there still
// reads the file path from it.
World* world = nullptr;

// Aborting makes libFuzzer report a crash and keep the input that caused it.
[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "record fuzzer: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

// Returns false, leaving seconds untouched, when the difference does not fit 64 bits. A frequency
// of 0 is allowed: the floating-point division then gives an infinity, or NaN when the counts are
// 0 too. With counts 30 and frequency 3 the result is 10.
bool Subtracts(std::int64_t now, std::int64_t start, double& seconds, std::int64_t frequency) {
    std::int64_t counts = 0;
    if (__builtin_sub_overflow(now, start, &counts)) return false;
    seconds = static_cast<double>(counts) / static_cast<double>(frequency);
    return true;
}

// The time field written must be the general form of a quotient between the two readings'.
void CheckTime(const std::string& field, double early, double late) {
    // Reached with a frequency of 0 when one of the readings equals the start. The plug-in's own
    // reading may or may not equal it, so both outcomes are accepted.
    if (std::isnan(early) || std::isnan(late)) {
        if (field != "NAN" && field != General(std::isnan(early) ? late : early)) Fail("time field", field);
        return;
    }
    // Parsing the text and formatting it again must reproduce it, which rejects superfluous digits
    // or another notation.
    const double value = std::strtod(field.c_str(), nullptr);
    if (General(value) != field) Fail("time field is not in the general form", field);
    // A negative frequency turns the order round, making the later reading the smaller quotient.
    const double lo = std::min(early, late), hi = std::max(early, late);
    if (std::isinf(lo) || std::isinf(hi)) {
        if (value != lo && value != hi) Fail("time field", field);
        return;
    }
    // Rounding to 15 significant digits moves a value by at most 5e-15 of its size, so it can land
    // just outside the interval; this margin covers that.
    const double slack = 1e-14;
    if (value < lo - std::fabs(lo) * slack || value > hi + std::fabs(hi) * slack)
        Fail("time field outside the reading", field + " not in [" + General(lo) + ", " + General(hi) + "]");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The system's code page is the locale's character set: UTF-8 here, so that every character
    // (and each unpaired surrogate, as U+FFFD) has its one expected form.
    setenv("LC_ALL", "C.UTF-8", 1);
    world = new World;
    world->host.app->dataFolder = u"unused";
    VelomarkPluginMain::LoadPlugin();
    char folder[] = "/tmp/velomark-record-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so folder must be a writable array and is only
    // usable as a path after this call.
    if (!mkdtemp(folder)) Fail("cannot make a scratch folder", folder);
    world->file = std::filesystem::path(folder) / "record.csv";
    A::p_currentFileName(A::Plugin()) = world->file.u16string();
    // The header is taken from the plug-in itself, so apart from its number of commas this target
    // checks where it is written, not its wording.
    world->header = Utf8(A::GetFileHeader(A::Plugin()));
    if (std::count(world->header.begin(), world->header.end(), ',') != VelomarkPluginMain::ColumnCount)
        Fail("header", world->header);
    // The error_code overload keeps a failed removal from throwing during exit. Fail aborts, which
    // skips exit handlers, so after a failure the folder stays behind.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(world->file.parent_path(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The provider takes integers from the end of the data and returns the lowest value of the
    // range once it runs out, so inputs of any length work, the empty one included.
    FuzzedDataProvider in(data, size);
    auto& plugin = A::Plugin();
    const std::uint8_t kindChoice = in.ConsumeIntegral<std::uint8_t>();
    // One byte value in eight (7, 15, up to 255) is passed on as a non-zero kind; the rest become
    // 0, the kind that writes a record.
    const std::uint8_t kind = kindChoice % 8 == 7 ? kindChoice : 0;
    const bool existing = in.ConsumeBool();
    const bool carInstance = in.ConsumeIntegral<std::uint8_t>() % 16 != 0;

    // Counter start and frequency: as logging sets them, or extremes.
    std::int64_t frequency = Platform::PerformanceFrequency();
    std::int64_t start = Platform::ReadPerformanceCounter();
    // The lowest start makes the subtraction overflow for any counter value from 0 up, the highest
    // gives a large negative time, and a frequency of 3 gives quotients with endless digits. The
    // remaining nine of sixteen choices keep the ordinary readings.
    switch (in.ConsumeIntegral<std::uint8_t>() % 16) {
        case 0: start = std::numeric_limits<std::int64_t>::min(); break;
        case 1: start = std::numeric_limits<std::int64_t>::max(); break;
        case 2: start = in.ConsumeIntegral<std::int64_t>(); break;
        case 3: frequency = 0; break;
        case 4: frequency = -1; break;
        case 5: frequency = in.ConsumeIntegral<std::int64_t>(); break;
        case 6: frequency = 3; break;
        default: break;
    }
    // The plug-in object lives through the whole run, so both values are set for each input;
    // otherwise an extreme one would leak into the next.
    A::p_LogStartT(plugin) = start;
    A::p_frequency(plugin) = frequency;
    const TestHost::CarState state = Car(in);

    world->host.journal->Clear();
    std::error_code ignored;
    std::filesystem::remove(world->file, ignored);
    const std::string earlier = existing ? TestHost::Line(world->header) + TestHost::Line("earlier record") : "";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the plug-in opens the file.
    if (existing) std::ofstream(world->file, std::ios::binary) << earlier;

    Vx::VxPtr<Vx::IVxObject> object;
    if (carInstance) object = world->host.MakeCar(state);
    else object = world->host.MakeObject(5);
    Vx::TLogInstanceIdInformation info{};
    info.Kind = kind;

    // This reading and the one after the call enclose the plug-in's own, which cannot be known
    // exactly; the time field is checked against the two.
    const std::int64_t before = Platform::ReadPerformanceCounter();
    bool overflowed = false;
    try {
        // Only the overflow error is expected. Any other exception leaves this function and ends
        // the run as a crash.
        A::OnInstanceLog(plugin, 0.0, object.get(), info);
    } catch (const std::overflow_error&) {
        overflowed = true;
    }
    const std::int64_t after = Platform::ReadPerformanceCounter();
    const std::string written = TestHost::FileBytes(world->file);

    if (kind != 0) {
        // Existence is compared as well as content, so that creating an empty file also counts as
        // writing.
        if (written != earlier || std::filesystem::exists(world->file) != existing) Fail("a kind other than 0 wrote", written);
        return 0;
    }
    double early = 0, late = 0;
    const bool earlyFits = Subtracts(before, start, early, frequency), lateFits = Subtracts(after, start, late, frequency);
    if (overflowed) {
        // An error is justified if either reading overflows, since the limit may be crossed
        // between them, and it is demanded further down only if both do. In between, either
        // outcome passes.
        if (carInstance && earlyFits && lateFits) Fail("overflow error without an overflow", std::to_string(start));
        if (written != earlier || std::filesystem::exists(world->file) != existing)
            Fail("a record that failed left something", written);
        return 0;
    }
    if (carInstance && !earlyFits && !lateFits) Fail("no overflow error for a counter difference beyond 64 bits", "");

    const std::string expectedStart = earlier + (existing ? "" : TestHost::Line(world->header));
    if (written.compare(0, expectedStart.size(), expectedStart) != 0) Fail("earlier lines or header changed", written);
    if (!written.ends_with(Platform::LineBreak)) Fail("the record does not end with a line break", written);
    // The record is cut out by position, not by splitting into lines, because host texts may
    // themselves contain CR and LF.
    const std::string record =
        written.substr(expectedStart.size(), written.size() - expectedStart.size() - Platform::LineBreak.size());
    if (!carInstance) {
        if (!record.empty()) Fail("an object that is not a car instance gave a non-empty line", record);
        return 0;
    }
    std::string expected;
    for (const std::string& field : Fields(state)) expected += "," + field;
    // The first comma ends the time field, the one part that differs from run to run; everything
    // from that comma on must match exactly.
    const std::size_t comma = record.find(',');
    if (comma == std::string::npos) Fail("a record without fields", record);
    if (record.substr(comma) != expected) {
        // Both texts are cut to 2,000 characters, as a description can be tens of thousands long.
        std::string detail = "written:  " + record.substr(comma, 2000) + "\nexpected: " + expected.substr(0, 2000);
        Fail("the record differs from the reference rendering", detail);
    }
    // If a subtraction overflowed, its quotient was never set, so there is no interval to check
    // the time against.
    if (earlyFits && lateFits) CheckTime(record.substr(0, comma), early, late);
    return 0;
}
