// The CSV records and the file's header.
#include <algorithm>
#include <array>
#include <cassert>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/CsvExport.h"
#include "platform/FileSystem.h"
#include "platform/PerformanceCounter.h"
#include "platform/TextFile.h"

namespace VelomarkPluginMain {

namespace {

constexpr std::int32_t LightCount = static_cast<std::int32_t>(LightNames.size());

// The light names as ASCII, so that they go in with the numbers without a conversion.
struct AsciiName {
    char text[16];
    std::uint8_t length;
};
constexpr auto LightNamesAscii = [] {
    std::array<AsciiName, LightNames.size()> names{};
    for (std::size_t i = 0; i < LightNames.size(); ++i) {
        if (LightNames[i].size() > sizeof names[i].text) throw "light name too long";
        for (std::size_t c = 0; c < LightNames[i].size(); ++c) {
            if (LightNames[i][c] >= 0x80) throw "light name not ASCII";
            names[i].text[c] = static_cast<char>(LightNames[i][c]);
        }
        names[i].length = static_cast<std::uint8_t>(LightNames[i].size());
    }
    return names;
}();

// Writes the column texts of one record. Every column after the first starts with ",". ASCII texts
// gather in a block and reach the file's buffer in one piece, before host text and at the end.
// Everything here is inlined into the one function that builds a record, so that the write
// position stays in a register across the host's calls (the block is a separate array: only it is
// seen by the file).
class RecordLine {
    static constexpr std::size_t MaxPiece = 64;  // the longest ASCII text put in whole

public:
    // A whole line's ASCII fits, so the writers need no room check (Debug builds assert it): each
    // column is one piece with its comma, the light column two per light (separator and name), and
    // no piece is longer than PieceRoom.
    static constexpr std::size_t PieceRoom =
        1 + std::max({NumberText::GeneralCapacity, NumberText::TwoDecimalCapacity, NumberText::IntegerCapacity, MaxPiece});
    static constexpr std::size_t BlockSize = (ColumnNames.size() + 2 * LightNames.size()) * PieceRoom;

    RecordLine(Platform::TextFile& file, char (&block)[BlockSize]) noexcept : file_(file), block_(block), at_(block) {}
    RecordLine(const RecordLine&) = delete;
    RecordLine& operator=(const RecordLine&) = delete;

    // Starts the next column.
    [[gnu::always_inline]] RecordLine& Next() {
        Room(1);
        *at_++ = ',';
        return *this;
    }
    // A host text, in double quotes when it holds a comma, a double quote, CR or LF (each double
    // quote inside then doubled), so that a reader finds the same columns; any other text as it is.
    // A short ASCII text without any of those (names mostly are) goes into the block, copied
    // while it is checked; any other goes to the file, which converts it.
    [[gnu::always_inline]] void Text(std::u16string_view value) {
        if (value.size() <= MaxPiece && file_.KeepsAscii()) {
            char* const to = Put(value.size());
            bool plain = true;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const char16_t c = value[i];
                plain &= (c < 0x80) & (c != u',') & (c != u'"') & (c != u'\r') & (c != u'\n');
                to[i] = static_cast<char>(c);
            }
            if (plain) {
                at_ += value.size();
                return;
            }
        }
        Flush();
        if (NeedsQuotes(value)) [[unlikely]]
            WriteQuoted(file_, value);
        else
            file_.Write(value);
    }
    [[gnu::always_inline]] void Ascii(std::string_view value) {
        if (value.size() > MaxPiece) {
            Flush();
            file_.WriteAscii(value);
            return;
        }
        std::memcpy(Put(value.size()), value.data(), value.size());
        at_ += value.size();
    }
    [[gnu::always_inline]] void General(double value) {
        at_ = NumberText::General(value, Put(NumberText::GeneralCapacity));
    }
    [[gnu::always_inline]] void TwoDecimal(float value) {
        at_ = NumberText::TwoDecimal(value, Put(NumberText::TwoDecimalCapacity));
    }
    [[gnu::always_inline]] void Integer(std::int32_t value) {
        at_ = NumberText::Integer(value, Put(NumberText::IntegerCapacity));
    }
    // Ends the line's last column.
    [[gnu::always_inline]] void Finish() { Flush(); }

private:
    // The block's size is the guarantee; this only catches a writer added without counting it there.
    [[gnu::always_inline]] void Room([[maybe_unused]] std::size_t size) const noexcept {
        assert(size <= PieceRoom && static_cast<std::size_t>(block_ + BlockSize - at_) >= size);
    }
    // Where a column text of up to size characters goes.
    [[gnu::always_inline]] char* Put(std::size_t size) {
        Room(size);
        return at_;
    }
    [[gnu::always_inline]] void Flush() {
        FlushBlock(file_, block_, at_);
        at_ = block_;
    }
    // One pass without branches on the characters, so that the compiler can compare many at once.
    [[gnu::always_inline]] static bool NeedsQuotes(std::u16string_view text) noexcept {
        bool found = false;
        for (const char16_t c : text) found |= (c == u',') | (c == u'"') | (c == u'\r') | (c == u'\n');
        return found;
    }
    // Out of line: the rare case must not cost the usual one its registers.
    [[gnu::noinline]] static void WriteQuoted(Platform::TextFile& file, std::u16string_view text) {
        file.WriteAscii("\"");
        for (std::size_t quote; (quote = text.find(u'"')) != std::u16string_view::npos; text.remove_prefix(quote + 1)) {
            file.Write(text.substr(0, quote + 1));
            file.WriteAscii("\"");
        }
        file.Write(text);
        file.WriteAscii("\"");
    }
    [[gnu::noinline]] static void FlushBlock(Platform::TextFile& file, const char* begin, const char* end) {
        file.WriteAscii({begin, static_cast<std::size_t>(end - begin)});
    }

    Platform::TextFile& file_;
    char* const block_;
    char* at_;
};

// Elapsed seconds between two counter readings; a difference beyond 64 bits raises.
double ElapsedSeconds(std::int64_t now, std::int64_t start, std::int64_t frequency) {
    std::int64_t counts = 0;
    if (__builtin_sub_overflow(now, start, &counts)) throw std::overflow_error("Integer overflow");
    return static_cast<double>(counts) / static_cast<double>(frequency);
}

// Each value is asked of the host at the moment its column is built, in column order. A second
// ask for the model, trailer or road that yields nil (a host that changed its answer) gives an
// empty name. Only the objects whose name is read are held by a counted reference; the other asks
// only test for presence.
void BuildRecord(Vx::IVxCarInstance& car, std::int64_t logStart, std::int64_t frequency, Platform::TextFile& file) {
    char block[RecordLine::BlockSize];
    RecordLine line(file, block);
    // Host texts, one at a time: each is in the file's buffer before the next is asked.
    Vx::TVxText text;
    line.General(ElapsedSeconds(Platform::ReadPerformanceCounter(), logStart, frequency));

    line.Next();
    if (car.HasModel())
        if (const auto model = car.GetModel()) {
            model->ReadName(text);
            line.Text(text.View());
        }
    line.Next();
    if (car.HasModel()) line.Integer(car.GetInstanceID());
    car.ReadDescription(text);
    line.Next().Text(text.View());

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
            const AsciiName& name = LightNamesAscii[static_cast<std::size_t>(bit)];
            line.Ascii("  ");
            line.Ascii({name.text, name.length});
        }
    }
    line.Next().Ascii(car.GetAutomaticControl() ? "Auto" : "Manual");

    line.Next().General(car.GetDragForce());
    line.Next().General(car.GetMass());
    line.Next().General(car.GetWheelBase());

    // The trailer's name comes from the trailer object, its numbers from the car instance.
    line.Next();
    if (car.HasTrailer()) {
        if (const auto trailer = car.GetTrailer()) {
            trailer->ReadName(text);
            line.Text(text.View());
        }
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
    if (car.HasRoad())
        if (const auto road = car.GetRoad()) {
            road->ReadName(text);
            line.Text(text.View());
        }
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

void AppendRecord(const std::u16string& fileName, Vx::IVxObject* object, std::int64_t logStart, std::int64_t frequency) {
    if (LastExportFolder.Unmade()) [[unlikely]] LastExportFolder.RaiseIfUnmade(fileName);

    ReusedFile lease;
    Platform::TextFile& file = *lease;
    file.Assign(fileName, Platform::SystemCodePage);
    // The open tells whether the file is new: no separate existence test. A file that holds
    // nothing gets the header too: one an earlier record created but could neither fill nor remove
    // again (the OS failing both), or one a process left that stopped between creating and writing
    // it. Of several writers meeting the same empty file, only one finds it empty.
    const bool headerDue = file.AppendOrCreate();

    try {
        // Nothing reaches the file before Close, so the header can go into the buffer ahead of the
        // record that is built next: the file receives header and record in one write.
        if (headerDue) {
            file.Write(FileHeader());
            file.WriteLine();
        }
        if (const auto car = Vx::VxQuery<Vx::IVxCarInstance>(object)) BuildRecord(*car, logStart, frequency, file);
        file.WriteLine();
        file.Close();
    } catch (...) {
        // A record that fails leaves no trace: nothing of it reaches the file, and a file this call
        // created goes again, so that the next record creates it with its header.
        file.Discard();
        throw;
    }
}

std::u16string FileHeader() {
    std::u16string header;
    header.reserve(1024);
    for (const std::u16string_view name : ColumnNames) {
        header += name;
        header += u',';
    }
    return header;
}

}  // namespace VelomarkPluginMain
