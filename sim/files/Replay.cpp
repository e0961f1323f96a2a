/*
 * Reads recorded car states from a file of JSON lines and copies them into a CarState. The Fields
 * table ties each getter name to a function that parses it and one that copies it; a field's index
 * in that table is also its bit in ReplayLine::given. ReplayReader::Next reads a line, lays its
 * values over those of the lines before, and ApplyReplay later copies the values whose bits are
 * set. CheckReplay runs the same reader ahead of a drive, so that a bad line is found at load
 * time.
 */
#include "sim/files/Replay.h"

#include <array>
#include <cmath>
#include <limits>

#include "platform/Utf.h"
#include "sim/files/Files.h"
#include "sim/files/Scenario.h"

namespace VxHost {

namespace {

void Read(const JsonValue& v, double& out) { out = v.Number(); }
// The range is checked before the cast because converting a double beyond the largest float is
// undefined; 1e39, for one, is refused.
void Read(const JsonValue& v, float& out) {
    double d = v.Number();
    if (std::fabs(d) > std::numeric_limits<float>::max()) v.Expected("a number within the range of a Single");
    out = static_cast<float>(d);
}
void Read(const JsonValue& v, std::int32_t& out) {
    out = static_cast<std::int32_t>(
        v.Integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
// Chosen by the member's type alone, so any std::uint32_t member of CarState put in the table also
// accepts an array of light names.
void Read(const JsonValue& v, std::uint32_t& out) { out = ReadLightSet(v); }
void Read(const JsonValue& v, bool& out) { out = v.Boolean(); }
void Read(const JsonValue& v, std::u16string& out) { out = Platform::FromUtf8(v.String()); }
// A null in the file becomes nullopt, and Next still marks the field as given, so it clears a text
// that an earlier line had set.
void Read(const JsonValue& v, std::optional<std::u16string>& out) {
    auto text = v.StringOrNull();
    out = text ? std::optional(Platform::FromUtf8(*text)) : std::nullopt;
}
// The member pointers fix which array place goes to which member; for a rotation the order in the
// file is yaw, pitch, roll.
template <class Triple>
void ReadTriple(const JsonValue& v, Triple& out, float Triple::*a, float Triple::*b, float Triple::*c) {
    // The size is checked before the items are indexed, so a shorter array never reaches items[2].
    if (!v.IsArray() || v.Array().size() != 3) v.Expected("an array of 3 numbers");
    auto items = v.Array();
    Read(items[0], out.*a);
    Read(items[1], out.*b);
    Read(items[2], out.*c);
}
void Read(const JsonValue& v, Vx::TVxVector3& out) {
    ReadTriple(v, out, &Vx::TVxVector3::X, &Vx::TVxVector3::Y, &Vx::TVxVector3::Z);
}
void Read(const JsonValue& v, Vx::TVxRotation3& out) {
    ReadTriple(v, out, &Vx::TVxRotation3::Yaw, &Vx::TVxRotation3::Pitch, &Vx::TVxRotation3::Roll);
}

// Plain function pointers let members of different types share one array; each pair is made for
// one member of CarState.
struct Field {
    const char* name;
    void (*read)(const JsonValue&, CarState&);
    void (*copy)(const CarState&, CarState&);
};

template <auto Member>
constexpr Field MakeField(const char* name) {
    return Field{name, [](const JsonValue& v, CarState& s) { Read(v, s.*Member); },
                 [](const CarState& from, CarState& to) { to.*Member = from.*Member; }};
}

// The member's own name becomes the field name in the file, so renaming a member of CarState
// changes the replay format.
#define VXHOST_FIELD(member) MakeField<&CarState::member>(#member)
const std::array Fields{
    VXHOST_FIELD(model), VXHOST_FIELD(instanceId), VXHOST_FIELD(description), VXHOST_FIELD(position),
    VXHOST_FIELD(yawAngle), VXHOST_FIELD(pitchAngle), VXHOST_FIELD(rollAngle), VXHOST_FIELD(direction),
    VXHOST_FIELD(rpm), VXHOST_FIELD(gearNumber), VXHOST_FIELD(speedVector), VXHOST_FIELD(speedInKmPerHour),
    VXHOST_FIELD(speedInMetresPerSecond), VXHOST_FIELD(localAcceleration), VXHOST_FIELD(rotationalSpeed),
    VXHOST_FIELD(rotationalAcceleration), VXHOST_FIELD(distanceTravelled), VXHOST_FIELD(steering),
    VXHOST_FIELD(steeringVelocity), VXHOST_FIELD(turningCurvature), VXHOST_FIELD(throttle), VXHOST_FIELD(brake),
    VXHOST_FIELD(lightState), VXHOST_FIELD(automaticControl), VXHOST_FIELD(dragForce), VXHOST_FIELD(mass),
    VXHOST_FIELD(wheelBase), VXHOST_FIELD(trailer), VXHOST_FIELD(trailerAngle), VXHOST_FIELD(trailerPitchAngle),
    VXHOST_FIELD(trailerWheelbase), VXHOST_FIELD(inIntersection), VXHOST_FIELD(road),
    VXHOST_FIELD(distanceAlongRoad), VXHOST_FIELD(distanceToLeftBorder), VXHOST_FIELD(distanceToRightBorder),
    VXHOST_FIELD(carriagewayWidth), VXHOST_FIELD(offsetFromRoadCenter), VXHOST_FIELD(offsetFromLaneCenter),
    VXHOST_FIELD(roadLongitudinalSlope), VXHOST_FIELD(roadLateralSlope), VXHOST_FIELD(laneNumber),
    VXHOST_FIELD(laneDirection), VXHOST_FIELD(laneCurvature),
};
#undef VXHOST_FIELD
// The given mask has 64 bits, one per field; a 65th field would need a wider mask and wider
// shifts.
static_assert(Fields.size() <= 64);

}  // namespace

Vx::TVxLightSet ReadLightSet(const JsonValue& value) {
    // The integer form takes the bits as they are, without checking that each one has a name in
    // LightNames.
    if (!value.IsArray()) return static_cast<Vx::TVxLightSet>(value.Integer(0, 0xFFFFFFFFLL));
    Vx::TVxLightSet set = 0;
    for (const JsonValue& item : value.Array()) {
        const std::string name = item.String();
        const std::u16string hostName = Platform::FromUtf8(name);
        std::size_t bit = 0;
        while (bit < Vx::LightNames.size() && hostName != Vx::LightNames[bit]) ++bit;
        if (bit == Vx::LightNames.size()) {
            std::string known;
            for (std::u16string_view n : Vx::LightNames) known += (known.empty() ? "" : ", ") + Platform::ToUtf8(n);
            item.Fail("unknown light " + Quoted(name) + " (expected one of: " + known + ")");
        }
        // The bit is the name's index in LightNames: the third name alone gives 1 << 2 = 4. A name
        // given twice sets the same bit again, and an empty array gives 0.
        set |= Vx::TVxLightSet{1} << bit;
    }
    return set;
}

std::vector<std::string> ReplayFieldNames() {
    std::vector<std::string> names;
    // The names come out in table order, which is what makes position i here match bit i of given.
    for (const Field& f : Fields) names.emplace_back(f.name);
    return names;
}

void ApplyReplay(const ReplayLine& line, CarState& state) {
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (line.given & (std::uint64_t{1} << i)) Fields[i].copy(line.values, state);
}

// in_ is opened from path_, since the parameter has been moved from by then; path_ must therefore
// stay declared before in_.
ReplayReader::ReplayReader(std::string path) : path_(std::move(path)), in_(Utf8Path(path_), std::ios::binary) {
    std::error_code ec;
    // Opening a folder as a stream can succeed on some platforms, hence the separate test. With ec
    // the test reports no error of its own by exception.
    if (!in_ || std::filesystem::is_directory(Utf8Path(path_), ec)) ThrowUnreadable(path_);
}

namespace {

// The next line of in without its line break, read byte by byte so that a line longer than the
// limit (a file of zeros has no line break at all) raises before it costs memory; false at the end.
bool ReadLine(std::istream& in, std::string& line, const std::string& place) {
    line.clear();
    std::streambuf& buffer = *in.rdbuf();
    for (int c = buffer.sbumpc();; c = buffer.sbumpc()) {
        if (c == std::char_traits<char>::eof()) {
            // Reading through the buffer leaves the stream's state alone, so the end is recorded
            // by hand; the loop in Next stops on it. A last line without a line break is still
            // returned, and the call after it finds the end.
            in.setstate(std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        // Tested after the line break, so a line of exactly the limit passes and one byte more
        // raises. A carriage return counts as a byte of the line.
        if (line.size() == ScenarioLimits::ReplayLineBytes)
            throw InputError(place + ": a line of more than " + std::to_string(ScenarioLimits::ReplayLineBytes) +
                             " bytes, the limit of one line (docs/scenarios.md, \"Limits\")");
        line += static_cast<char>(c);
    }
}

}  // namespace

bool ReplayReader::Next() {
    std::string line;
    while (!in_.eof() && ReadLine(in_, line, path_ + ":" + std::to_string(lineNumber_ + 1))) {
        // Blank lines are counted too, so the number in a message matches what an editor shows.
        ++lineNumber_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;

        const JsonDocument doc = ParseJson(line, path_, lineNumber_);
        auto place = std::make_shared<const std::string>(path_ + ":" + std::to_string(lineNumber_));
        JsonObject object = JsonValue(doc, "", place).Object();
        // A getter that this line does not give keeps the value the lines before gave it.
        ReplayLine next = current_;
        for (std::size_t i = 0; i < Fields.size(); ++i) {
            if (auto v = object.Optional(Fields[i].name)) {
                Fields[i].read(*v, next.values);
                next.given |= std::uint64_t{1} << i;
            }
        }
        object.Finish();
        // The new values replace current_ after the whole line has been read; if a field raises,
        // Current() still holds the line before.
        current_ = std::move(next);
        return true;
    }
    // A folder, or a disk that fails, is no file of lines.
    if (in_.bad() || !in_.eof()) ThrowUnreadable(path_, true);
    return false;
}

void CheckReplay(const std::string& path, std::int64_t steps) {
    ReplayReader reader(path);
    if (!reader.Next()) throw InputError(path + ": expected at least one line of recorded states, found none");
    // The call above took the line for step 0, so the loop takes at most steps - 1 more: for 3
    // steps it reads lines for steps 1 and 2. A shorter file is accepted, as the values of its
    // last line stay current.
    for (std::int64_t step = 1; step < steps && reader.Next(); ++step) {
    }
}

}  // namespace VxHost
