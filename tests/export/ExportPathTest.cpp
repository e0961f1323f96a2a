// The export folder and the file names: the pieces, the road's fallback at each missing link, and
// two starts in one second sharing one file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LocalClock.h"
#include "tests/export/PluginFixture.h"

namespace {

using namespace ExportTests;
using testing::ElementsAre;
using testing::ElementsAreArray;

// What the tests' clock reads: the start time unless a case sets another.
constexpr Platform::LocalDateTime StartTime{2021, 3, 3, 14, 5, 9, 250};
Platform::LocalDateTime clockTime = StartTime;

class ExportPath : public PluginFixture {
protected:
    ExportPath() { clockTime = StartTime; }
    std::u16string Name() { return A::GetCurrentFileNameWithPath(plugin()); }
    std::u16string Folder() const {
        return host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log" +
               std::u16string(Platform::PathSeparator);
    }
    Platform::ScopedLocalClock clock{[] { return clockTime; }};
};

TEST_F(ExportPath, CreateExportPathMakesTheLogFolderAndMissingParents) {
    host.app->dataFolder = (DataFolder() / "missing" / "data").u16string();
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::is_directory(DataFolder() / "missing" / "data" / "Log"));
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()"));

    std::ofstream(DataFolder() / "missing" / "data" / "Log" / "kept.csv") << "x";
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::exists(DataFolder() / "missing" / "data" / "Log" / "kept.csv"));
}

// The start of logging goes on; the records, which cannot be written, name the folder and the
// system's reason, until the folder is there.
TEST_F(ExportPath, AFolderThatCannotBeMadeIsReportedByTheRecords) {
    std::ofstream(DataFolder() / "file") << "x";
    host.app->dataFolder = (DataFolder() / "file").u16string();
    EXPECT_NO_THROW(A::CreateExportPath(plugin()));
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()"));
    A::p_currentFileName(plugin()) = Name();

    const std::string expected = "make the export folder \"" + TestHost::Utf8(Folder()) + "\": ";
    for (int record = 0; record < 2; ++record) {
        try {
            Log(host.drivenCar.get());
            ADD_FAILURE() << "a record into a folder that could not be made raised nothing";
        } catch (const std::ios_base::failure& e) {
#if !defined(_WIN32)
            EXPECT_EQ(e.code(), std::error_code(ENOTDIR, std::system_category()));
#endif
            EXPECT_EQ(std::string(e.what()), expected + e.code().message()) << "record " << record;
        }
    }

    std::filesystem::remove(DataFolder() / "file");
    std::filesystem::create_directories(DataFolder() / "file" / "Log");
    EXPECT_NO_THROW(Log(host.drivenCar.get())) << "a folder made since takes the records";
    const std::string bytes = TestHost::FileBytes(std::filesystem::path(A::p_currentFileName(plugin())));
    EXPECT_EQ(Split(bytes, Platform::LineBreak).at(0), Header);
}

TEST_F(ExportPath, AFileThatCannotBeCreatedInAFolderThatIsThereKeepsItsOwnFailure) {
    A::CreateExportPath(plugin());
    A::p_currentFileName(plugin()) = Folder() + u"no-such-folder" + std::u16string(Platform::PathSeparator) + u"x.csv";
    try {
        Log(host.drivenCar.get());
        ADD_FAILURE() << "nothing raised";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(std::string(e.what()).find("export folder"), std::string::npos) << e.what();
    }
}

TEST_F(ExportPath, TheNameJoinsFolderTimeRoadIndexAndSession) {
    plugin().driverProfile.session = u"ABC";
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_Main_0_ABC_.csv");
    EXPECT_THAT(host.journal->Calls(),
                ElementsAre("GetDataFolder()", "GetMainForm()", "GetDrivingContext()", "GetMainForm()",
                            "GetDrivingContext()", "GetDrivenInstance()", "GetMainForm()", "GetDrivingContext()",
                            "GetDrivenInstance()", "GetRoad()", "GetRoad()", "GetName(road)"));
}

// A name from the clock, the driven car's road and the session, each case on a host of its own.
struct NameCase {
    const char* name;
    Platform::LocalDateTime time;
    std::u16string road, session;
    std::u16string file;  // the name after the export folder
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class TheName : public ExportPath, public testing::WithParamInterface<NameCase> {};

TEST_P(TheName, KeepsItsPieces) {
    const NameCase& c = GetParam();
    clockTime = c.time;
    host.drivenCar->state.road = c.road;
    plugin().driverProfile.session = c.session;
    EXPECT_EQ(Name(), Folder() + c.file);
}

INSTANTIATE_TEST_SUITE_P(
    ExportPath, TheName,
    testing::Values(
        NameCase{"AYearBelowAThousandWithoutSession", {999, 1, 2, 3, 4, 5, 0}, u"Main", u"",
                 u"Log_09990102030405_Main_0__.csv"},
        // Every text a name can hold stays exactly as it is: only what it cannot hold changes.
        NameCase{"TextsThatWorkAsTheyAre", StartTime,
                 u"Route 66 \u00E9\u4E2D \U0001F600 (north) & 'x' #1 ~ +;=@{}[]!$%^", u" a-b_c.d ",
                 u"Log_20210303140509_Route 66 \u00E9\u4E2D \U0001F600 (north) & 'x' #1 ~ +;=@{}[]!$%^"
                 u"_0_ a-b_c.d _.csv"},
        NameCase{"ANameOfExactly255IsKeptWhole", StartTime, std::u16string(228, u'r'), u"",
                 u"Log_20210303140509_" + std::u16string(228, u'r') + u"_0__.csv"}),
    [](const testing::TestParamInfo<NameCase>& c) { return std::string(c.param.name); });

TEST_F(ExportPath, ADataFolderThatEndsWithASeparatorGivesTwoInARow) {
    host.app->dataFolder += Platform::PathSeparator;
    EXPECT_EQ(Name().find(host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log"), 0u);
}

// Each hostile road or session gives a name of one file directly in the export folder, which the
// first record creates; the record keeps the host's texts as they are. Each case on a host of its own.
struct HostileName {
    const char* name;
    std::u16string road, session, posix, windows;  // the road and session pieces, joined by "_0_"
};

void PrintTo(const HostileName& c, std::ostream* out) { *out << c.name; }

std::vector<HostileName> HostileNames() {
    const std::u16string x300(300, u'x'), e300(300, u'\u00E9'), emoji300 = [] {
        std::u16string text;
        for (int i = 0; i < 300; ++i) text += u"\U0001F600";
        return text;
    }();
    // Of 255, the fixed pieces take 27: "Log_", 14 digits, "_", "_", "0", "_", "_.csv".
    return {
        {"CommaQuoteAndLineBreak", u"Main, \"north\"\nend", u"a,b", u"Main, \"north\"_end_0_a,b",
         u"Main, _north__end_0_a,b"},
        {"Slash", u"A1/E40", u"why?", u"A1_E40_0_why?", u"A1_E40_0_why_"},
        {"ParentFolders", u"../../x", u"..\\..", u".._.._x_0_..\\..", u".._.._x_0_.._.."},
        {"RootAndDrive", u"/etc/passwd", u"C:\\Windows", u"_etc_passwd_0_C:\\Windows", u"_etc_passwd_0_C__Windows"},
        {"ReservedCharactersAndNul", u"a:b*c<d>e|f", std::u16string(u"nul\0here\x1F", 9),
         u"a:b*c<d>e|f_0_nul_here_", u"a_b_c_d_e_f_0_nul_here_"},
        {"Dots", u"..", u"...", u".._0_...", u".._0_..."},
        {"Emoji", u"\U0001F600 emoji", u"", u"\U0001F600 emoji_0_", u"\U0001F600 emoji_0_"},
#if !defined(_WIN32)
        // An unpaired surrogate is U+FFFD in the OS's name. (NTFS holds one as it is; Wine, which
        // the Windows tests run under, cannot.)
        {"UnpairedSurrogates", u"a\xD800z", u"\xDC00", u"a\xD800z_0_\xDC00", u""},
#endif
        {"LongRoad", x300, u"ABC", std::u16string(225, u'x') + u"_0_ABC", std::u16string(225, u'x') + u"_0_ABC"},
        {"LongAccentedRoad", e300, u"", std::u16string(114, u'\u00E9') + u"_0_",
         std::u16string(228, u'\u00E9') + u"_0_"},
        {"LongEmojiRoad", emoji300, u"", emoji300.substr(0, 2 * 57) + u"_0_", emoji300.substr(0, 2 * 114) + u"_0_"},
        {"LongSession", u"Main", x300, u"_0_" + std::u16string(228, u'x'), u"_0_" + std::u16string(228, u'x')},
        {"LongAccentedSession", u"Main", e300, u"_0_" + std::u16string(114, u'\u00E9'),
         u"_0_" + std::u16string(228, u'\u00E9')},
    };
}

class HostileRoadsAndSessions : public ExportPath, public testing::WithParamInterface<HostileName> {};

TEST_P(HostileRoadsAndSessions, NameAFileInTheExportFolder) {
#if defined(_WIN32)
    constexpr bool Windows = true;
#else
    constexpr bool Windows = false;
#endif
    const HostileName& c = GetParam();
    const std::string why = TestHost::Utf8(c.road) + " / " + TestHost::Utf8(c.session);
    host.drivenCar->state.road = c.road;
    plugin().driverProfile.session = c.session;
    A::CreateExportPath(plugin());
    const std::u16string name = Name();
    EXPECT_EQ(name, Folder() + u"Log_20210303140509_" + (Windows ? c.windows : c.posix) + u"_.csv") << why;
    // The name as the folder holds it (the full path's OS form may be an extended-length one).
    const Platform::NativePath fileName =
#if defined(_WIN32)
        Platform::NativePath(name.begin() + Folder().size(), name.end());
#else
        Platform::ToNativePath(name.substr(Folder().size()));
#endif
    EXPECT_LE(fileName.size(), 255u) << why;

    // Wine keeps a Windows name in a Linux one, UTF-8 of at most 255 bytes: a longer name that
    // Windows holds cannot be made there.
    if (Windows && TestHost::Utf8(name.substr(Folder().size())).size() > 255) return;
    A::p_currentFileName(plugin()) = name;
    ASSERT_NO_THROW(Log(host.drivenCar.get())) << why;
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder())) made.push_back(entry);
    ASSERT_EQ(made.size(), 2u) << why << ": the Log folder and the one file in it, nothing elsewhere";
    const std::filesystem::path file = DataFolder() / "Log" / fileName;
    EXPECT_NE(std::find(made.begin(), made.end(), file), made.end()) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(Platform::ToNativePath(name))) << why;
    std::string road;
    Platform::CodePageEncoder::System().Append(road, c.road);
    EXPECT_NE(TestHost::FileBytes(Platform::ToNativePath(name)).find("False," + TestHost::Quoted(road) + ",50,"),
              std::string::npos)
        << why << ": the record keeps the road as the host gave it";
}

INSTANTIATE_TEST_SUITE_P(ExportPath, HostileRoadsAndSessions, testing::ValuesIn(HostileNames()),
                         [](const testing::TestParamInfo<HostileName>& c) { return std::string(c.param.name); });

// One missing link on the way from the host to the driven car's road, on a host of its own.
struct MissingLink {
    const char* name;
    void (*cut)(TestHost::RecordingHost& host);  // takes the link away
    std::optional<std::vector<std::string>> calls;  // the host calls of the name, where the case looks at them
};

void PrintTo(const MissingLink& c, std::ostream* out) { *out << c.name; }

class EachMissingLinkToTheRoad : public ExportPath, public testing::WithParamInterface<MissingLink> {};

TEST_P(EachMissingLinkToTheRoad, GivesRoad) {
    const MissingLink& c = GetParam();
    c.cut(host);
    host.journal->Clear();
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_Road_0__.csv");
    if (c.calls) {
        EXPECT_THAT(host.journal->Calls(), ElementsAreArray(*c.calls));
    }
}

using Host = TestHost::RecordingHost;

INSTANTIATE_TEST_SUITE_P(
    ExportPath, EachMissingLinkToTheRoad,
    testing::Values(
        MissingLink{"ACarOnNoRoad", [](Host& h) { h.drivenCar->state.road.reset(); }, std::nullopt},
        MissingLink{"ARoadThatIsGoneWhenAskedAgain",
                    [](Host& h) { h.journal->SetFault("GetRoad", TestHost::Fault::Nil, 2); }, std::nullopt},
        MissingLink{"ADrivenObjectThatIsNoCarInstance",
                    [](Host& h) { h.drivingContext()->drivenInstance = h.MakeObject(1); }, std::nullopt},
        MissingLink{"NoDrivenObject", [](Host& h) { h.drivingContext()->drivenInstance = nullptr; }, std::nullopt},
        MissingLink{"NoDrivingContext", [](Host& h) { h.mainForm()->drivingContext = nullptr; },
                    std::vector<std::string>{"GetDataFolder()", "GetMainForm()", "GetDrivingContext()"}},
        MissingLink{"NoMainForm", [](Host& h) { h.app->mainForm = nullptr; }, std::nullopt}),
    [](const testing::TestParamInfo<MissingLink>& c) { return std::string(c.param.name); });

TEST_F(ExportPath, TwoStartsInOneSecondAppendToOneFileWithOneHeader) {
    const auto start = [&] {
        A::CreateExportPath(plugin());
        A::p_currentFileName(plugin()) = Name();
    };
    start();
    Log(host.drivenCar.get());
    const std::u16string first = A::p_currentFileName(plugin());
    start();
    ASSERT_EQ(A::p_currentFileName(plugin()), first);
    Log(host.drivenCar.get());

    const auto lines = Split(TestHost::FileBytes(std::filesystem::path(first)), Platform::LineBreak);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_NE(lines[2], Header);
}

}  // namespace
