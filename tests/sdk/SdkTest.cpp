// The SDK's building blocks: counted references, interface queries, bound methods, records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "PluginCore.h"
#include "VxImplements.h"
#include "platform/PerformanceCounter.h"
#include "platform/Utf.h"
#include "tests/support/LogCommandEventName.h"

namespace {

using namespace Vx;

// Small implementations of the SDK's interfaces go through its pointer, query, method, record and
// text helpers, and the results are compared with fixed values. TestRoad's constructor and
// destructor move this counter, so the reference test can see when a road really dies and expects
// 0 once its block has ended. The record test copies objects into byte vectors with BytesOf and
// picks values out with ReadAt at fixed offsets, while StringAt looks at a string inside the
// living record.
int liveRoads = 0;

class TestRoad final : public VxImplements<IVxRoad> {
public:
    TestRoad() { ++liveRoads; }
    ~TestRoad() override { --liveRoads; }
    std::u16string GetName() override { return u"Main"; }
};

class TestCar final : public VxImplements<IVxCarInstance> {
// Overrides a getter to return a value-initialised T, so numbers come back as 0 and bool as false.
// The override keyword makes a getter that is renamed or retyped in the interface fail to compile
// here.
#define VX_ZERO(T, Name) \
    T Name() override { return T{}; }
public:
    // Differs from the zero the other getters give, so the query test can tell that a call through
    // IVxObject reached this object.
    std::int64_t GetIdentity() override { return 42; }
    VX_ZERO(VxPtr<IVxThreeDeeStudio>, GetModel)
    VX_ZERO(std::int32_t, GetInstanceID)
    VX_ZERO(std::u16string, GetDescription)
    VX_ZERO(TVxVector3, GetPosition)
    VX_ZERO(double, GetYawAngle)
    VX_ZERO(double, GetPitchAngle)
    VX_ZERO(double, GetRollAngle)
    VX_ZERO(TVxVector3, GetDirection)
    VX_ZERO(double, GetRPM)
    VX_ZERO(std::int32_t, GetGearNumber)
    VX_ZERO(TVxVector3, GetSpeedVector)
    VX_ZERO(double, GetSpeedInKmPerHour)
    VX_ZERO(double, GetSpeedInMetresPerSecond)
    VX_ZERO(TVxVector3, GetLocalAcceleration)
    VX_ZERO(TVxRotation3, GetRotationalSpeed)
    VX_ZERO(TVxRotation3, GetRotationalAcceleration)
    VX_ZERO(double, GetDistanceTravelled)
    VX_ZERO(double, GetSteering)
    VX_ZERO(float, GetSteeringVelocity)
    VX_ZERO(float, GetTurningCurvature)
    VX_ZERO(double, GetThrottle)
    VX_ZERO(double, GetBrake)
    VX_ZERO(TVxLightSet, GetLightState)
    VX_ZERO(bool, GetAutomaticControl)
    VX_ZERO(double, GetDragForce)
    VX_ZERO(double, GetMass)
    VX_ZERO(double, GetWheelBase)
    VX_ZERO(VxPtr<IVxThreeDeeStudio>, GetTrailer)
    VX_ZERO(double, GetTrailerAngle)
    VX_ZERO(double, GetTrailerPitchAngle)
    VX_ZERO(double, GetTrailerWheelbase)
    VX_ZERO(bool, GetInIntersection)
    VX_ZERO(VxPtr<IVxRoad>, GetRoad)
    VX_ZERO(double, GetDistanceAlongRoad)
    VX_ZERO(double, GetDistanceToLeftBorder)
    VX_ZERO(double, GetDistanceToRightBorder)
    VX_ZERO(double, GetCarriagewayWidth)
    VX_ZERO(double, GetOffsetFromRoadCenter)
    VX_ZERO(double, GetOffsetFromLaneCenter)
    VX_ZERO(double, GetRoadLongitudinalSlope)
    VX_ZERO(double, GetRoadLateralSlope)
    VX_ZERO(std::int32_t, GetLaneNumber)
    VX_ZERO(TVxVector3, GetLaneDirection)
    VX_ZERO(float, GetLaneCurvature)
#undef VX_ZERO
};

TEST(VxPtr, CountsReferencesAndFreesWithTheLastHolder) {
    {
        VxPtr<IVxRoad> a = VxMake<TestRoad>();
        EXPECT_EQ(liveRoads, 1);
        VxPtr<IVxRoad> b = a;
        // Drops one of two holders; the road must live on because b still counts it.
        a = nullptr;
        EXPECT_EQ(liveRoads, 1);
        EXPECT_EQ(b->GetName(), u"Main");
        VxPtr<IVxRoad> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(liveRoads, 1);
    }
    // a and b are empty by now, so c was the last holder and the end of the block destroyed the
    // road.
    EXPECT_EQ(liveRoads, 0);
}

TEST(VxQuery, FindsTheInterfaceAndItsParentsAndNothingElse) {
    VxPtr<IVxCarInstance> car = VxMake<TestCar>();
    VxPtr<IVxObject> asObject = VxQuery<IVxObject>(car);
    ASSERT_TRUE(asObject);
    EXPECT_EQ(asObject->GetIdentity(), 42);
    // Goes back down from the parent pointer: the answer depends on what the object implements,
    // not on the pointer's static type.
    EXPECT_TRUE(VxQuery<IVxCarInstance>(asObject));
    EXPECT_TRUE(VxQuery<IVxUnknown>(asObject));
    EXPECT_FALSE(VxQuery<IVxRoad>(asObject));
    // The cast gives the null an interface type to query from; a null source must yield an empty
    // result.
    EXPECT_FALSE(VxQuery<IVxCarInstance>(static_cast<IVxObject*>(nullptr)));
}

struct Counter {
    int total = 0;
    void Add(int n) { total += n; }
    // Never called: it gives the comparison test a second function with Add's signature on the
    // same object.
    void Sub(int n) { total -= n; }
};

TEST(TMethod, TrampolineCallsTheBoundObjectAndPairsCompareByCodeAndObject) {
    Counter a, b;
    TMethod addA = MakeMethod<&Counter::Add>(&a);
    // The object travels as the leading void* argument, which is why the signature names it before
    // the int.
    CallMethod<void(void*, int)>(addA, 5);
    EXPECT_EQ(a.total, 5);
    EXPECT_EQ(b.total, 0);

    // Made separately, yet equal, because function and object both match. The next two checks
    // change one half each: first the object, then the function.
    EXPECT_EQ(addA, MakeMethod<&Counter::Add>(&a));
    EXPECT_NE(addA, MakeMethod<&Counter::Add>(&b));
    EXPECT_NE(addA, MakeMethod<&Counter::Sub>(&a));
}

// The bytes of a record, as the other side of the boundary finds them.
template <class Record>
std::vector<std::uint8_t> BytesOf(const Record& record) {
    // Copies the whole object representation, padding included. For a record with a string or
    // pointer, these are the bytes of the member itself, not the text or object it refers to.
    const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(first, first + sizeof record);
}

// The value of type T that starts offset bytes into bytes.
template <class T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value;
    // Copying avoids reading through a pointer of the wrong type or alignment. T must be trivially
    // copyable, and offset plus sizeof(T) must stay within bytes, which is not checked.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The string that a record holds offset bytes from its start.
template <class Record>
const std::u16string& StringAt(const Record& record, std::size_t offset) {
    // Works on the record itself, since a byte copy of a std::u16string is not a usable string. A
    // string member must start exactly at offset, and the reference is good only while the record
    // lives.
    const auto* at = reinterpret_cast<const std::uint8_t*>(&record) + offset;
    return *std::launder(reinterpret_cast<const std::u16string*>(at));
}

// Each record is written through its fields and read back at the byte offsets the headers give.
TEST(Records, HaveTheHostsLayout) {
    TWaypointCommandAttribute attr;
    std::memset(&attr, 0, sizeof attr);
    SetWaypointCommandName(attr, u"* LOG START *");
    EXPECT_EQ(WaypointCommandName(attr), u"* LOG START *");
    // 40 units need 80 bytes, but the name has only the 64 before Enabled. The refused call must
    // also leave the earlier name in place, because the byte checks below still expect it.
    EXPECT_THROW(SetWaypointCommandName(attr, std::u16string(40, u'x')), std::length_error);

    EXPECT_EQ(TLogExportOptionSet::Of(TLogExportOption::leoAllInstances).Bits, 1);
    // 5 is binary 101: bit 0 is leoAllInstances and bit 2 is leoWithinRadius, so leoDrivenInstance
    // is not in the set.
    EXPECT_TRUE(TLogExportOptionSet{5}.Contains(TLogExportOption::leoWithinRadius));
    EXPECT_FALSE(TLogExportOptionSet{5}.Contains(TLogExportOption::leoDrivenInstance));

    // The name in UTF-16 little-endian from byte 0, NUL after it; Enabled at 64; the host's bytes to 95.
    attr.Enabled = true;
    // The record's last byte: Enabled takes byte 64, HostFields starts at 65, and 65 + 30 = 95.
    attr.HostFields[30] = 0xAB;
    const std::vector<std::uint8_t> command = BytesOf(attr);
    EXPECT_EQ(std::vector<std::uint8_t>(command.begin(), command.begin() + 4),
              (std::vector<std::uint8_t>{0x2A, 0, 0x20, 0}));
    // The name has 13 units of two bytes, so its last one is at 12 * 2 = 24 and the NUL at 26.
    EXPECT_EQ(ReadAt<char16_t>(command, 24), u'*');
    EXPECT_EQ(ReadAt<char16_t>(command, 26), u'\0');
    EXPECT_EQ(command[64], 1);
    EXPECT_EQ(command.back(), 0xAB);

    TLogInstanceIdInformation info{};
    info.Kind = 7;
    info.InstanceIndex = 0x01020304;
    // The index has a different value in each byte, so the comparison shows both its start at byte
    // 4 and its lowest-byte-first order.
    EXPECT_EQ(BytesOf(info), (std::vector<std::uint8_t>{7, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(BytesOf(TLogExportOptionSet::Of(TLogExportOption::leoWithinRadius)), std::vector<std::uint8_t>{0x04});

    // D1, D2 and D3 little-endian, then D4 as it is.
    EXPECT_EQ(BytesOf(IVxObject::IID), (std::vector<std::uint8_t>{0x20, 0x1C, 0x3F, 0x6A, 0xD2, 0x41, 0x8B, 0x4E, 0x9C,
                                                                  0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x01}));

    Counter counter;
    const TMethod method = MakeMethod<&Counter::Add>(&counter);
    const std::vector<std::uint8_t> methodBytes = BytesOf(method);
    EXPECT_EQ(ReadAt<TMethodCode>(methodBytes, 0), method.Code);
    EXPECT_EQ(ReadAt<void*>(methodBytes, 8), &counter);

    const std::vector<std::uint8_t> vector = BytesOf(TVxVector3{1.5f, -2.0f, 3.25f});
    // These values are exact in binary floating point, so comparing with == is sound.
    EXPECT_EQ(ReadAt<float>(vector, 0), 1.5f);
    EXPECT_EQ(ReadAt<float>(vector, 4), -2.0f);
    EXPECT_EQ(ReadAt<float>(vector, 8), 3.25f);
    const std::vector<std::uint8_t> rotation = BytesOf(TVxRotation3{0.25f, -0.5f, 4.0f});
    EXPECT_EQ(ReadAt<float>(rotation, 0), 0.25f);
    EXPECT_EQ(ReadAt<float>(rotation, 4), -0.5f);
    EXPECT_EQ(ReadAt<float>(rotation, 8), 4.0f);

    // The pointer from VxMake is gone after this statement; object keeps the car alive for the
    // record checks.
    const VxPtr<IVxObject> object = VxQuery<IVxObject>(VxMake<TestCar>());
    const WaypointCommandInfoType fired{u"* LOG STOP *", object, 3, 12.5};
    const std::vector<std::uint8_t> firedBytes = BytesOf(fired);
    EXPECT_EQ(StringAt(fired, 0), u"* LOG STOP *");
    EXPECT_EQ(ReadAt<IVxObject*>(firedBytes, 32), object.get());
    EXPECT_EQ(ReadAt<std::int32_t>(firedBytes, 40), 3);
    // The int32 ends at byte 44, and the double's alignment of 8 moves it to 48.
    EXPECT_EQ(ReadAt<double>(firedBytes, 48), 12.5);

    const std::uint8_t data[2] = {0, 1};
    const PluginEventType entry{TestHost::LogCommandEventName, data, 2};
    const std::vector<std::uint8_t> entryBytes = BytesOf(entry);
    EXPECT_EQ(StringAt(entry, 0), TestHost::LogCommandEventName);
    // The record holds the address of data, not a copy, so the array must outlive the entry.
    EXPECT_EQ(ReadAt<const void*>(entryBytes, 32), data);
    EXPECT_EQ(ReadAt<std::int32_t>(entryBytes, 40), 2);
}

TEST(PerformanceCounter, AdvancesAtItsFrequency) {
    EXPECT_GT(Platform::PerformanceFrequency(), 0);
    auto a = Platform::ReadPerformanceCounter();
    auto b = Platform::ReadPerformanceCounter();
    // Equality is allowed because both reads can fall within one tick.
    EXPECT_LE(a, b);
}

TEST(Utf, RoundTripsAndReplacesWhatCannotBeEncoded) {
    // Covers UTF-8 sequences of one, two, three and four bytes; the last character is a surrogate
    // pair in UTF-16.
    const std::u16string text = u"Stra\u00dfe \u6771\U0001F697";
    EXPECT_EQ(Platform::FromUtf8(Platform::ToUtf8(text)), text);
    // A lone high surrogate becomes U+FFFD, EF BF BD in UTF-8. The literal is split so that the
    // hex escape does not swallow the b.
    EXPECT_EQ(Platform::ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Platform::FromUtf8("a\xC3"), u"a\uFFFD");
    // E0 cannot be followed by 80, so the sequence breaks at once and each of the three bytes gets
    // its own replacement.
    EXPECT_EQ(Platform::FromUtf8("\xE0\x80\xAF"), u"\uFFFD\uFFFD\uFFFD");  // overlong
}

// The buffer form of a text getter: texts on either side of the inline capacity, one text object
// reused from long to short and back, and the interface's own form asking GetName exactly once.
TEST(TVxText, HoldsTextsOfEveryLengthAcrossReuse) {
    const std::u16string atCapacity(TVxText::InlineCapacity, u'a');
    const std::u16string beyond = atCapacity + u"\u00e9";
    TVxText text;
    EXPECT_EQ(text.View(), u"");
    // Every Assign must replace the former text completely: a short value after a long one would
    // show leftover units, and the empty one comes last.
    for (const std::u16string& value : {beyond, std::u16string(u"Main"), atCapacity, beyond, std::u16string()}) {
        text.Assign(value);
        EXPECT_EQ(text.View(), value);
    }
}

TEST(TVxText, TheInterfacesOwnReadNameAsksGetNameOnce) {
    class CountingRoad final : public VxImplements<IVxRoad> {
    public:
        std::u16string GetName() override {
            ++calls;
            return u"A road with a name longer than any short-string buffer";
        }
        int calls = 0;
    };
    // Held by its own class rather than by IVxRoad, so that calls can be read afterwards.
    const VxPtr<CountingRoad> road = VxMake<CountingRoad>();
    TVxText name;
    road->ReadName(name);
    EXPECT_EQ(name.View(), u"A road with a name longer than any short-string buffer");
    EXPECT_EQ(road->calls, 1);
}

}  // namespace
