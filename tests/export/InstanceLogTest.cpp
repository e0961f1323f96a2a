// The log callback, in-process: the file's bytes, every column's text, the host calls of one
// record in order, and what each failure leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <stdexcept>

#include "export/CsvColumns.h"
#include "platform/CodePage.h"
#include "platform/OsErrors.h"
#include "platform/PerformanceCounter.h"
#include "tests/export/PluginFixture.h"
#include "tests/support/FaultyFileCalls.h"

namespace {

using namespace ExportTests;
using TestHost::ScopedFaultyFileCalls;
using TestHost::FileBytes;
using VelomarkPluginMain::ColumnCount;
using testing::ElementsAreArray;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr float InfF = std::numeric_limits<float>::infinity();
constexpr float NaNF = std::numeric_limits<float>::quiet_NaN();

// Points the plug-in straight at a file in the data folder and starts its clock, without going
// through CreateExportPath or the naming code. The file itself does not exist until a test puts it
// there or logs a record, so each test chooses between the new-file and the existing-file path.
class InstanceLog : public PluginFixture {
protected:
    InstanceLog() {
        A::p_currentFileName(plugin()) = file.u16string();
        // Starting the time at the present counter value keeps the difference small. The overflow
        // and elapsed-time tests replace it with values of their own.
        A::p_LogStartT(plugin()) = Platform::ReadPerformanceCounter();
    }
    // The lines of the file, split at the platform's line break (the last, after the final break, is "").
    std::vector<std::string> Lines() const { return Split(FileBytes(file), Platform::LineBreak); }
    std::vector<std::string> Record(std::size_t line = 1) const { return Fields(Lines().at(line)); }
    // Looks the column up in the expected header, so tests do not depend on positions. The name
    // must be one of the header's: an unknown one gives the number of header fields, which is no
    // valid index into a record.
    static std::size_t Column(const std::string& name) {
        const auto names = Fields(Header);
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Replaces the whole content without going through the plug-in, to stand for what an earlier
    // run or another process left.
    void Put(const std::string& bytes) const { TestHost::WriteBytes(file, bytes); }

    // Initialised before the constructor's body runs, which already reads it. It lies directly in
    // the data folder, so no Log folder is needed.
    std::filesystem::path file = DataFolder() / "Log_20210303140509_Main_0_ABC_.csv";
};

TEST_F(InstanceLog, TheFirstRecordCreatesTheFileWithTheHeaderAndLaterOnesAppend) {
    EXPECT_EQ(TestHost::Utf8(A::GetFileHeader(plugin())), Header);
    Log(host.drivenCar.get());
    Log(host.drivenCar.get());
    const auto lines = Lines();
    // Header, two records and the empty piece after the last line break make four. A missing final
    // break would give three, and a second header five.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header) << "the header ends with a comma";
    EXPECT_EQ(lines[3], "") << "every line ends with the line break";
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(Fields(lines[i]).size(), ColumnCount) << "a comma between columns, none after the last";
        EXPECT_NE(lines[i].back(), ',');
    }
}

// Two number forms meet here. Components of vectors get two fixed decimals however large they are,
// so FLT_MAX is written out in full. Single numbers get at most 15 significant digits, and an
// exponent when very small or very large. NaN and the infinities read the same in both forms.
TEST_F(InstanceLog, EveryColumnHasItsTextForm) {
    TestHost::CarState s;
    s.model = u"Sedan";
    s.instanceId = -42;
    s.description = u"test car";
    s.position = {0.1f, -0.5f, 1e10f};
    s.yawAngle = 12.5, s.pitchAngle = -1.5e-7, s.rollAngle = 1e20;
    s.direction = {-0.001f, 3.0f, FLT_MAX};
    s.rpm = std::numeric_limits<double>::quiet_NaN();
    s.gearNumber = std::numeric_limits<std::int32_t>::min();
    s.speedVector = {NaNF, InfF, -InfF};
    s.speedInKmPerHour = Inf, s.speedInMetresPerSecond = -Inf;
    // 0.125 is an exact tie and goes to the even digit, 0.12, as 0.375 goes to 0.38 in the lane
    // direction. 2.675f is really a little below 2.675, so it gives 2.67. A negative zero keeps
    // its sign in this form.
    s.localAcceleration = {0.125f, -0.0f, 2.675f};
    s.rotationalSpeed = {1.5f, -2.25f, 100.0f};
    s.rotationalAcceleration = {0.005f, 123.455f, -1e-30f};
    // The edge of the plain form: 123456789012345 has 15 digits and stays plain, while
    // 999999999999999.5 rounds up at the 15th digit to a power of ten and becomes 1E15.
    s.distanceTravelled = 123456789012345.0, s.steering = 999999999999999.5;
    // Single-precision values are widened to double before they are written, so 0.1f shows its
    // real value, 0.100000001490116, and not 0.1.
    s.steeringVelocity = 0.1f, s.turningCurvature = -1e-6f;
    // The lower edge: 0.00001 is still written plainly, while the 1e-6 given to
    // offsetFromRoadCenter below becomes 1E-6.
    s.throttle = 0.00001, s.brake = 0.000012345;
    // Bits 14 and 16 give BrakeLight and LowBeam, each after two spaces. Bit 20 has no name and
    // must add nothing.
    s.lightState = (1u << 14) | (1u << 16) | (1u << 20);
    s.automaticControl = true;
    s.dragForce = DBL_MIN, s.mass = 1400.0, s.wheelBase = 2.7;
    s.trailer = u"Caravan";
    s.trailerAngle = -0.5, s.trailerPitchAngle = 3.0, s.trailerWheelbase = std::numeric_limits<double>::denorm_min();
    s.inIntersection = false;
    s.road = u"Main";
    // Sixteen digits are rounded to 15 and take the exponent form, 1.23456789012346E15. Unlike a
    // vector component, a single negative zero loses its sign and is written as 0.
    s.distanceAlongRoad = 1234567890123456.0, s.distanceToLeftBorder = 0.0, s.distanceToRightBorder = -0.0;
    s.carriagewayWidth = 7.25, s.offsetFromRoadCenter = 1e-6, s.offsetFromLaneCenter = -1e300;
    s.roadLongitudinalSlope = 1.0 / 3.0, s.roadLateralSlope = -DBL_MAX;
    s.laneNumber = std::numeric_limits<std::int32_t>::max();
    s.laneDirection = {0.1f, -0.1f, 0.375f};
    s.laneCurvature = 0.1f;
    Log(host.MakeCar(s).get());

    const std::vector<std::string> expected = {
        "Sedan", "-42", "test car", "0.10", "-0.50", "10000000000.00", "12.5", "-1.5E-7", "1E20",
        "-0.00", "3.00", "340282346638528859811704183484516925440.00", "NAN", "-2147483648",
        "NAN", "INF", "-INF", "INF", "-INF", "0.12", "-0.00", "2.67", "1.50", "-2.25", "100.00",
        "0.00", "123.46", "-0.00", "123456789012345", "1E15", "0.100000001490116", "-9.99999997475243E-7",
        "0.00001", "0.000012345", "  BrakeLight  LowBeam", "Auto", "2.2250738585072E-308", "1400", "2.7",
        "Caravan", "-0.5", "3", "4.94065645841247E-324", "False", "Main", "1.23456789012346E15", "0", "0",
        "7.25", "1E-6", "-1E300", "0.333333333333333", "-1.79769313486232E308", "2147483647",
        "0.10", "-0.10", "0.38", "0.100000001490116",
    };
    const auto record = Record();
    ASSERT_EQ(record.size(), ColumnCount);
    // The first column is the running time, which differs on every run, so the comparison starts
    // at the second.
    EXPECT_THAT(std::vector<std::string>(record.begin() + 1, record.end()), ElementsAreArray(expected));
}

TEST_F(InstanceLog, MissingModelTrailerAndRoadAndUnlistedLights) {
    TestHost::CarState s;
    s.model.reset();
    s.instanceId = 99;  // not written: the identity column follows the model
    s.trailer.reset();
    // Set to a value that would show up as 1 if the angle were written without a trailer. The
    // column must hold N/A instead.
    s.trailerAngle = 1.0;
    s.road.reset();
    s.distanceAlongRoad = 50.0;
    s.lightState = 0xFFFE0000u;  // bits 17 to 31 only
    s.automaticControl = false;
    s.inIntersection = true;
    Log(host.MakeCar(s).get());

    const auto r = Record();
    ASSERT_EQ(r.size(), ColumnCount);
    EXPECT_EQ(r[Column("Model")], "");
    EXPECT_EQ(r[Column("ID")], "");
    EXPECT_EQ(r[Column("trailer")], "");
    EXPECT_EQ(r[Column("trailerAngle")], "N/A");
    EXPECT_EQ(r[Column("trailerPitchAngle")], "N/A");
    EXPECT_EQ(r[Column("trailerWheelbase")], "N/A");
    EXPECT_EQ(r[Column("road")], "");
    EXPECT_EQ(r[Column("distanceAlongRoad")], "50") << "the road's columns are written without a road";
    EXPECT_EQ(r[Column("lightState")], "");
    EXPECT_EQ(r[Column("automaticControl")], "Manual");
    EXPECT_EQ(r[Column("inIntersection")], "True");
}

// Pins the number and order of the host calls, since a host can see both. A vector is fetched once
// for each of its three components, and model, trailer and road are fetched again after the check
// that they are there. Caching a value would change the list and fail this test, even with the
// same bytes in the file.
TEST_F(InstanceLog, OneRecordAsksTheHostInColumnOrder) {
    TestHost::CarState s;
    s.trailer = u"Caravan";
    Log(host.MakeCar(s).get());

    std::vector<std::string> expected = {"GetModel()", "GetModel()", "GetName(model)", "GetModel()",
                                         "GetInstanceID()", "GetDescription()"};
    const auto add = [&expected](const char* call, int times = 1) { expected.insert(expected.end(), times, call); };
    add("GetPosition()", 3), add("GetYawAngle()"), add("GetPitchAngle()"), add("GetRollAngle()");
    add("GetDirection()", 3), add("GetRPM()"), add("GetGearNumber()"), add("GetSpeedVector()", 3);
    add("GetSpeedInKmPerHour()"), add("GetSpeedInMetresPerSecond()"), add("GetLocalAcceleration()", 3);
    add("GetRotationalSpeed()", 3), add("GetRotationalAcceleration()", 3), add("GetDistanceTravelled()");
    add("GetSteering()"), add("GetSteeringVelocity()"), add("GetTurningCurvature()"), add("GetThrottle()");
    // The 17 calls fit bits 0 to 16, the range outside which the unlisted-lights test expects no
    // name.
    add("GetBrake()"), add("GetLightState()", 17), add("GetAutomaticControl()"), add("GetDragForce()");
    add("GetMass()"), add("GetWheelBase()"), add("GetTrailer()", 2), add("GetName(trailer)");
    add("GetTrailerAngle()"), add("GetTrailerPitchAngle()"), add("GetTrailerWheelbase()");
    add("GetInIntersection()"), add("GetRoad()", 2), add("GetName(road)"), add("GetDistanceAlongRoad()");
    add("GetDistanceToLeftBorder()"), add("GetDistanceToRightBorder()"), add("GetCarriagewayWidth()");
    add("GetOffsetFromRoadCenter()"), add("GetOffsetFromLaneCenter()"), add("GetRoadLongitudinalSlope()");
    add("GetRoadLateralSlope()"), add("GetLaneNumber()"), add("GetLaneDirection()", 3), add("GetLaneCurvature()");
    EXPECT_THAT(host.journal->Calls(), ElementsAreArray(expected));
    EXPECT_EQ(expected.size(), 81u);  // 78 getter calls and the names of model, trailer and road

    // Without model, trailer and road, each is asked once and nothing is asked of what is missing.
    s.model.reset(), s.trailer.reset(), s.road.reset();
    host.journal->Clear();
    Log(host.MakeCar(s).get());
    std::vector<std::string> missing;
    // The second list is derived from the first by dropping the names, everything about the
    // trailer and the identity, so the columns in between stay in one place.
    for (const auto& call : expected)
        if (call.find("GetName") == std::string::npos && call.find("Trailer") == std::string::npos &&
            call != "GetInstanceID()")
            missing.push_back(call);
    // Two of the three GetModel calls remain, one for the model column and one for the identity
    // column, which also depends on the model. GetRoad goes from two calls to one. The filter
    // above removed both GetTrailer calls, so one is put back where the trailer column stands,
    // just before GetInIntersection.
    missing.erase(std::find(missing.begin(), missing.end(), "GetModel()"));
    missing.erase(std::find(missing.begin(), missing.end(), "GetRoad()"));
    missing.insert(std::find(missing.begin(), missing.end(), "GetInIntersection()"), "GetTrailer()");
    EXPECT_THAT(host.journal->Calls(), ElementsAreArray(missing));
}

// The kind must be tested before anything else happens: another kind may neither create the file
// nor ask the host for a single value.
TEST_F(InstanceLog, OnlyKindZeroIsLogged) {
    for (int kind : {1, 2, 7, 8, 128, 255}) Log(host.drivenCar.get(), static_cast<std::uint8_t>(kind));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(host.journal->Calls().empty());
}

// The record shrinks to a bare line break, without even the time, but the new file still gets its
// header first. A null object takes the same path, and neither is asked for anything.
TEST_F(InstanceLog, AnObjectThatIsNoCarInstanceGivesAnEmptyLine) {
    Log(host.MakeObject(5).get());
    EXPECT_EQ(FileBytes(file), Line(Header) + Line(""));
    Log(nullptr);
    EXPECT_EQ(FileBytes(file), Line(Header) + Line("") + Line(""));
    EXPECT_TRUE(host.journal->Calls().empty());
}

// Content is not examined: a file that holds any line at all is simply appended to. Existence is
// tested anew for each record and not remembered from the last one, so a file deleted while
// logging goes on comes back complete with its header.
TEST_F(InstanceLog, AnExistingFileGetsNoHeaderAndARemovedOneIsMadeAgainWithIt) {
    Put(Line("from an earlier run"));
    Log(host.drivenCar.get());
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "from an earlier run");
    EXPECT_EQ(TestHost::WithoutTime(lines[1]), DefaultCarRecord);

    std::filesystem::remove(file);
    Log(host.drivenCar.get());
    lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Header);
}

TEST_F(InstanceLog, AnEmptyExistingFileGetsTheHeader) {
    Put("");  // left by a record that could neither fill nor remove it, or by a process that stopped
    Log(host.drivenCar.get());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Header);
}

TEST_F(InstanceLog, TimeCountsSecondsFromTheStartOfLogging) {
    const std::int64_t frequency = A::p_frequency(plugin());
    const std::int64_t before = Platform::ReadPerformanceCounter();
    // Moves the start back by two seconds' worth of ticks. The record reads the counter after
    // "before" and ahead of the reading below, so its time must lie between 2 and 2 plus the
    // elapsed seconds, however slow the machine is.
    A::p_LogStartT(plugin()) = before - 2 * frequency;
    Log(host.drivenCar.get());
    const double elapsed = static_cast<double>(Platform::ReadPerformanceCounter() - before) / static_cast<double>(frequency);
    const std::string time = Record()[0];
    const double seconds = std::strtod(time.c_str(), nullptr);
    EXPECT_GE(seconds, 2.0) << time;
    EXPECT_LE(seconds, 2.0 + elapsed) << time;
    // Digits and a point only: a sign, an exponent or a decimal comma, which would split the
    // column, fails here.
    EXPECT_EQ(time.find_first_not_of("0123456789."), std::string::npos) << time;
}

// The four host-text columns are quoted as RFC 4180 says when they hold a comma, a double quote, CR
// or LF, and written as they are otherwise; no other column changes.
TEST_F(InstanceLog, HostTextsHoldingCommasQuotesOrLineBreaksAreQuoted) {
    // The expected bytes come from the encoder itself, because the system code page differs
    // between machines.
    const auto encoded = [](std::u16string_view text) {
        std::string bytes;
        Platform::CodePageEncoder::System().Append(bytes, text);
        return bytes;
    };
    const struct {
        std::u16string text;
        std::string field;
    } cases[] = {
        {u"Van, long", "\"Van, long\""},
        {u"say \"hi\"", "\"say \"\"hi\"\"\""},
        {u"\"", "\"\"\"\""},
        {u"two\r\nlines", "\"two\r\nlines\""},
        {u"cr\ronly", "\"cr\ronly\""},
        {u"lf\nonly", "\"lf\nonly\""},
        {u",", "\",\""},
        {u"plain; 'single' quotes, tabs\t", "\"plain; 'single' quotes, tabs\t\""},
        {u"plain; 'single' quotes\ttab", "plain; 'single' quotes\ttab"},
        {u"  leading and trailing spaces  ", "  leading and trailing spaces  "},
        {u"", ""},
        // Short ASCII texts are copied whole, longer ones and any other converted: the edges of both.
        {std::u16string(64, u'm'), std::string(64, 'm')},
        {std::u16string(65, u'm'), std::string(65, 'm')},
        {std::u16string(63, u'q') + u",", "\"" + std::string(63, 'q') + ",\""},
        {u"\x7F", "\x7F"},
        {u"\u00E9t\u00E9", encoded(u"\u00E9t\u00E9")},
        {u"caf\u00E9, bar", "\"" + encoded(u"caf\u00E9, bar") + "\""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        TestHost::CarState s;
        // One text goes into all four host-text columns, so each case tests them together. An
        // empty trailer name still counts as a trailer: its three numbers are written as 0, not as
        // N/A.
        s.model = s.trailer = s.road = s.description = c.text;
        s.lightState = (1u << 14) | (1u << 16);
        Log(host.MakeCar(s).get());
        const std::string f = c.field;
        const std::string expected =
            Line("," + f + ",7," + f + ",1.00,2.00,3.00,0.5,0,0,1.00,0.00,0.00,1500,3,10.00,0.00,"
                 "0.00,36,10,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,100,0,0,0,0.25,0,"
                 "  BrakeLight  LowBeam,Manual,120,1400,2.7," + f + ",0,0,0,False," + f +
                 ",50,5,2,7,1.5,0,0,0,1,1.00,0.00,0.00,0");
        const std::string bytes = FileBytes(file);
        ASSERT_EQ(bytes.rfind(Line(Header), 0), 0u);
        // The record is cut out by the header's length and not by splitting into lines, since a
        // quoted text may itself hold a line break.
        const std::string record = bytes.substr(Line(Header).size());
        EXPECT_EQ(TestHost::WithoutTime(record), expected) << TestHost::Utf8(c.text);
    }
}

// The two characters may or may not exist in the code page. Encoding the expected text in the same
// way lets the test hold for either, with the commas on both sides showing that the whole column
// matches.
TEST_F(InstanceLog, TextIsWrittenInTheSystemCodePage) {
    TestHost::CarState s;
    s.description = u"Caf\u00E9 \u4E2D";
    Log(host.MakeCar(s).get());
    std::string expected = ",";
    Platform::CodePageEncoder::System().Append(expected, s.description);
    expected += ",";
    EXPECT_NE(FileBytes(file).find(expected), std::string::npos) << Platform::CodePageEncoder::System().Name();
}

// A failure while the record is built leaves the file as it was; a file this record created goes.
class FailingRecord : public InstanceLog, public testing::WithParamInterface<std::pair<const char*, int>> {};

// The same fault is raised twice, first with no file and then with one that holds a record. The
// good record in between shows that the first failure left nothing that would suppress the header.
TEST_P(FailingRecord, LeavesNoTrace) {
    const auto [call, nth] = GetParam();
    host.journal->SetFault(call, TestHost::Fault::Raise, nth);
    EXPECT_THROW(Log(host.drivenCar.get()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file this record created is removed again";
    host.journal->ClearFaults();
    Log(host.drivenCar.get());
    EXPECT_EQ(Lines().at(0), Header) << "so the next record creates it with its header";

    const std::string before = FileBytes(file);
    host.journal->SetFault(call, TestHost::Fault::Raise, nth);
    EXPECT_THROW(Log(host.drivenCar.get()), std::runtime_error);
    EXPECT_EQ(FileBytes(file), before) << "an existing file is left exactly as it was";
}

// The faults range from the first call of a record to its last, GetLaneCurvature, with the 17th
// and final GetLightState among those between. The late ones show that columns already built do
// not reach the file.
INSTANTIATE_TEST_SUITE_P(Getters, FailingRecord,
                         testing::Values(std::pair{"GetModel", 1}, std::pair{"GetName(model)", 1},
                                         std::pair{"GetDescription", 1}, std::pair{"GetLightState", 17},
                                         std::pair{"GetName(road)", 1}, std::pair{"GetLaneCurvature", 1}));

// Subtracting the smallest 64-bit value from a counter of zero or more gives at least 2^63, one
// beyond the largest signed value. It must raise an error and not wrap round to a negative time.
TEST_F(InstanceLog, ACounterDifferenceBeyond64BitsRaisesTheOverflowErrorAndLeavesNoTrace) {
    A::p_LogStartT(plugin()) = std::numeric_limits<std::int64_t>::min();
    EXPECT_THROW(Log(host.drivenCar.get()), std::overflow_error);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(host.journal->Calls().empty()) << "the time is the first column";

    Put(Line("kept"));
    EXPECT_THROW(Log(host.drivenCar.get()), std::overflow_error);
    EXPECT_EQ(FileBytes(file), Line("kept"));
}

// Nobody has made the Log folder here. The failure comes before the first host call, so the file
// is opened before the record is built.
TEST_F(InstanceLog, AMissingExportFolderRaisesTheIoException) {
    A::p_currentFileName(plugin()) = (DataFolder() / "Log" / "Log_x.csv").u16string();
    EXPECT_THROW(Log(host.drivenCar.get()), std::ios_base::failure);
    EXPECT_TRUE(host.journal->Calls().empty());
}

// The open for appending is the existence test; only a new file costs a second open (its creation)
// and the writers' lock that decides who writes its header.
TEST_F(InstanceLog, ARecordCostsOneOpenOneWriteAndOneClose) {
    ScopedFaultyFileCalls faulty;
    auto& faults = ScopedFaultyFileCalls::faults();
    Log(host.drivenCar.get());  // new file: header and record in the same write
    // A new file takes one open for appending that finds nothing and one that creates it. The next
    // record adds a single open, which gives the total of 3 below, and takes no lock.
    EXPECT_EQ(faults.opens, 2);
    EXPECT_EQ(faults.locks, 1);
    Log(host.drivenCar.get());
    EXPECT_EQ(faults.stats, 0);
    EXPECT_EQ(faults.opens, 3);
    EXPECT_EQ(faults.locks, 1);
    EXPECT_EQ(faults.writes, 2);
    EXPECT_EQ(faults.closes, 2);
}

// The open for appending is the existence test: only "not found" means a new file. Every other
// failure raises and leaves the file alone; a file another writer creates between the two opens is
// appended to without a second header; a name that is taken and yet opens to nothing gives up.
TEST_F(InstanceLog, OnlyAFileThatIsNotFoundIsCreated) {
    ScopedFaultyFileCalls faulty;
    auto& faults = ScopedFaultyFileCalls::faults();
    for (const int error : {Platform::OsError::AccessDenied, Platform::OsError::IoError}) {
        Put(Line("kept"));
        // Set only after the file is in place, and cleared at the end of each round, so the fault
        // meets nothing but the record's own open.
        faults.appendError = error;
        try {
            Log(host.drivenCar.get());
            ADD_FAILURE() << "no exception for " << error;
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(e.code().value(), error);
        }
        EXPECT_EQ(FileBytes(file), Line("kept")) << "taken for missing and emptied";
        faults.appendError = 0;
    }

    std::filesystem::remove(file);
    // The hooks capture nothing, so they reach the file through this static pointer. It must be
    // set before a hook is installed.
    static std::filesystem::path* target = nullptr;
    target = &file;
    // Another writer creates the file, with its header and a record, just before this one would.
    faults.beforeCreate = [](const Platform::NativePath&) {
        std::ofstream(*target, std::ios::binary) << Line(Header) << Line("its record");
    };
    Log(host.drivenCar.get());
    faults.beforeCreate = nullptr;
    auto lines = Lines();
    // The other writer's header and record, this record and the empty piece after the last break.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_EQ(lines[1], "its record");
    EXPECT_EQ(Fields(lines[2]).size(), ColumnCount) << "appended, without a second header";

    // A name that every exclusive creation finds taken and every open finds missing.
    std::filesystem::remove(file);
    // Each run of this hook rewrites the file as a single "x", so the final check also shows that
    // the record appended nothing.
    faults.beforeCreate = [](const Platform::NativePath&) { std::ofstream(*target, std::ios::binary) << "x"; };
    faults.appendError = Platform::OsError::FileNotFound;
    const int opensBefore = faults.opens;
    EXPECT_THROW(Log(host.drivenCar.get()), std::ios_base::failure);
    // Opens are counted from the start of the test, hence the difference. Six allow three rounds
    // of one open for appending and one creation; a loop without a limit would never return.
    EXPECT_LE(faults.opens - opensBefore, 6) << "the rounds are bounded";
    EXPECT_EQ(FileBytes(file), "x");
}

#if !defined(_WIN32)  // Windows removes no file that is open
// The writer that created the file removes it again (its record failed) while this one waits for
// the lock: this one does not write into the removed file but makes it anew.
TEST_F(InstanceLog, AFileRemovedWhileTheRecordWaitsForTheLockIsMadeAgain) {
    ScopedFaultyFileCalls faulty;
    auto& faults = ScopedFaultyFileCalls::faults();
    // An empty file opens for appending but still lacks its header, which is what makes the record
    // take the lock.
    Put("");
    static std::filesystem::path* target = nullptr;
    target = &file;
    faults.beforeLock = [] {
        // The hook removes itself first, so the second take of the lock, on the newly made file,
        // goes undisturbed. Without this each new file would be deleted in turn. On POSIX systems
        // a removed file stays writable through an open handle, so a record written there would be
        // lost without an error.
        ScopedFaultyFileCalls::faults().beforeLock = nullptr;
        std::filesystem::remove(*target);
    };
    Log(host.drivenCar.get());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_EQ(faults.locks, 2);
}
#endif

// A writer that cannot have the lock (a file system without locks, or a stranger keeping it) goes
// on without it and still writes the header once.
TEST_F(InstanceLog, WithoutTheWritersLockTheEmptyFileStillGetsItsHeader) {
    ScopedFaultyFileCalls faulty;
    for (const int error : {Platform::OsError::NoLocks, Platform::OsError::LockHeld}) {
        // Each error starts without a file, so the first record has to write the header without
        // the lock, and the second must find it there and not repeat it.
        std::filesystem::remove(file);
        ScopedFaultyFileCalls::faults().lockError = error;
        Log(host.drivenCar.get());
        Log(host.drivenCar.get());
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], Header);
        EXPECT_NE(lines[1], Header);
    }
}

TEST_F(InstanceLog, AFailedWriteLeavesNoHalfLineAndNoHeaderlessFile) {
    ScopedFaultyFileCalls faulty;
    auto& faults = ScopedFaultyFileCalls::faults();
    // A hundred bytes are fewer than the header and record together, so the write ends in the
    // middle of the text.
    faults.firstWriteTakes = 100;  // and no second write after it
    try {
        Log(host.drivenCar.get());
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(e.code().value(), Platform::OsError::NoProgress);
    }
    EXPECT_EQ(faults.writes, 1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a new file that got no header is removed";

    Put(Line("kept"));
    // Clears the short write and sets the counters back to zero, so that the next write is number
    // 1, the one failWriteAt names.
    faults = {};
    faults.failWriteAt = 1;
    faults.writeError = Platform::OsError::DiskFull;
    EXPECT_THROW(Log(host.drivenCar.get()), std::ios_base::failure);
    EXPECT_EQ(FileBytes(file), Line("kept"));
}

// The names are set directly, because GetCurrentFileNameWithPath would have replaced these
// characters with underscores. The slash makes the first part a folder that does not exist. The
// second text is built with an explicit length, since otherwise it would end at the embedded NUL
// and leave a usable name.
TEST_F(InstanceLog, ANameTheFileSystemCannotHoldRaisesTheIoException) {
    for (const std::u16string& bad : {DataFolder().u16string() + u"/Log_1_Ma/in_0__.csv",
                                      DataFolder().u16string() + std::u16string(u"/Log_1_Ma\0in_0__.csv", 21)
#if defined(_WIN32)
                                          ,
                                      DataFolder().u16string() + u"\\Log_1_M?a:in*_0__.csv"
#endif
         }) {
        A::p_currentFileName(plugin()) = bad;
        EXPECT_THROW(Log(host.drivenCar.get()), std::ios_base::failure) << TestHost::Utf8(bad);
    }
}

}  // namespace
