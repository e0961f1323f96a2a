// The export folder and the file names: the pieces, the road's fallback at each missing link, and
// two starts in one second sharing one file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <system_error>

#include "PluginFixture.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LocalClock.h"

namespace {

using namespace ExportTests;
using testing::ElementsAre;

Platform::LocalDateTime clockTime{2021, 3, 3, 14, 5, 9, 250};

std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
    const auto parts = Split(text, from);
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += to + parts[i];
    return out;
}

class ExportPath : public PluginFixture {
protected:
    std::u16string Name() { return A::GetCurrentFileNameWithPath(plugin()); }
    std::u16string Folder() const {
        return host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log" +
               std::u16string(Platform::PathSeparator);
    }
    Platform::ScopedLocalClock clock{[] { return clockTime; }};
};

TEST_F(ExportPath, CreateExportPathMakesTheLogFolderAndMissingParents) {
    host.app->dataFolder = (folder.Path() / "missing" / "data").u16string();
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "missing" / "data" / "Log"));
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()"));

    std::ofstream(folder.Path() / "missing" / "data" / "Log" / "kept.csv") << "x";
    A::CreateExportPath(plugin());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "missing" / "data" / "Log" / "kept.csv"));
}

// The start of logging goes on; the records, which cannot be written, name the folder and the
// system's reason, until the folder is there.
TEST_F(ExportPath, AFolderThatCannotBeMadeIsReportedByTheRecords) {
    std::ofstream(folder.Path() / "file") << "x";
    host.app->dataFolder = (folder.Path() / "file").u16string();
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

    std::filesystem::remove(folder.Path() / "file");
    std::filesystem::create_directories(folder.Path() / "file" / "Log");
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

    plugin().driverProfile.session.clear();
    clockTime = {999, 1, 2, 3, 4, 5, 0};
    EXPECT_EQ(Name(), Folder() + u"Log_09990102030405_Main_0__.csv");
    clockTime = {2021, 3, 3, 14, 5, 9, 250};
}

// Each hostile road or session gives a name of one file directly in the export folder, which the
// first record creates; the record keeps the host's texts as they are.
TEST_F(ExportPath, HostileRoadsAndSessionsNameAFileInTheExportFolder) {
#if defined(_WIN32)
    constexpr bool Windows = true;
#else
    constexpr bool Windows = false;
#endif
    const std::u16string x300(300, u'x'), e300(300, u'\u00E9'), emoji300 = [] {
        std::u16string text;
        for (int i = 0; i < 300; ++i) text += u"\U0001F600";
        return text;
    }();
    // Of 255, the fixed pieces take 27: "Log_", 14 digits, "_", "_", "0", "_", "_.csv".
    const struct {
        std::u16string road, session, posix, windows;  // the road and session pieces, joined by "_0_"
    } cases[] = {
        {u"Main, \"north\"\nend", u"a,b", u"Main, \"north\"\nend_0_a,b", u"Main, _north__end_0_a,b"},
        {u"A1/E40", u"why?", u"A1_E40_0_why?", u"A1_E40_0_why_"},
        {u"../../x", u"..\\..", u".._.._x_0_..\\..", u".._.._x_0_.._.."},
        {u"/etc/passwd", u"C:\\Windows", u"_etc_passwd_0_C:\\Windows", u"_etc_passwd_0_C__Windows"},
        {u"a:b*c<d>e|f", std::u16string(u"nul\0here\x1F", 9), u"a:b*c<d>e|f_0_nul_here\x1F",
         u"a_b_c_d_e_f_0_nul_here_"},
        {u"..", u"...", u".._0_...", u".._0_..."},
        {u"\U0001F600 emoji", u"", u"\U0001F600 emoji_0_", u"\U0001F600 emoji_0_"},
#if !defined(_WIN32)
        // An unpaired surrogate is U+FFFD in the OS's name. (NTFS holds one as it is; Wine, which
        // the Windows tests run under, cannot.)
        {u"a\xD800z", u"\xDC00", u"a\xD800z_0_\xDC00", u""},
#endif
        {x300, u"ABC", std::u16string(225, u'x') + u"_0_ABC", std::u16string(225, u'x') + u"_0_ABC"},
        {e300, u"", std::u16string(114, u'\u00E9') + u"_0_", std::u16string(228, u'\u00E9') + u"_0_"},
        {emoji300, u"", emoji300.substr(0, 2 * 57) + u"_0_", emoji300.substr(0, 2 * 114) + u"_0_"},
        {u"Main", x300, u"_0_" + std::u16string(228, u'x'), u"_0_" + std::u16string(228, u'x')},
        {u"Main", e300, u"_0_" + std::u16string(114, u'\u00E9'), u"_0_" + std::u16string(228, u'\u00E9')},
    };
    for (const auto& c : cases) {
        const std::string why = TestHost::Utf8(c.road) + " / " + TestHost::Utf8(c.session);
        std::filesystem::remove_all(folder.Path());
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
        if (Windows && TestHost::Utf8(name.substr(Folder().size())).size() > 255) continue;
        A::p_currentFileName(plugin()) = name;
        ASSERT_NO_THROW(Log(host.drivenCar.get())) << why;
        std::vector<std::filesystem::path> made;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) made.push_back(entry);
        ASSERT_EQ(made.size(), 2u) << why << ": the Log folder and the one file in it, nothing elsewhere";
        const std::filesystem::path file = folder.Path() / "Log" / fileName;
        EXPECT_NE(std::find(made.begin(), made.end(), file), made.end()) << why;
        EXPECT_TRUE(std::filesystem::is_regular_file(Platform::ToNativePath(name))) << why;
        std::string road;
        Platform::CodePageEncoder::System().Append(road, c.road);
        if (road.find_first_of(",\"\n") != std::string::npos) road = "\"" + Replace(road, "\"", "\"\"") + "\"";
        EXPECT_NE(TestHost::FileBytes(Platform::ToNativePath(name)).find("False," + road + ",50,"), std::string::npos)
            << why << ": the record keeps the road as the host gave it";
    }
}

// The file's name keeps every text a name can hold exactly: only what it cannot hold changes.
TEST_F(ExportPath, NamesThatWorkAsTheyAreStayAsTheyAre) {
    host.drivenCar->state.road = u"Route 66 \u00E9\u4E2D \U0001F600 (north) & 'x' #1 ~ +;=@{}[]!$%^";
    plugin().driverProfile.session = u" a-b_c.d ";
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_Route 66 \u00E9\u4E2D \U0001F600 (north) & 'x' #1 ~ +;=@{}[]!$%^"
                                 u"_0_ a-b_c.d _.csv");
    host.drivenCar->state.road = std::u16string(228, u'r');
    plugin().driverProfile.session.clear();
    EXPECT_EQ(Name(), Folder() + u"Log_20210303140509_" + std::u16string(228, u'r') + u"_0__.csv")
        << "a name of exactly 255 is kept whole";

    host.app->dataFolder += Platform::PathSeparator;
    EXPECT_EQ(Name().find(host.app->dataFolder + std::u16string(Platform::PathSeparator) + u"Log"), 0u)
        << "a data folder that ends with a separator gives two in a row";
}

TEST_F(ExportPath, EachMissingLinkToTheRoadGivesRoad) {
    const std::u16string road = u"Log_20210303140509_Road_0__.csv";
    const auto nameEnds = [&](const char* why) { EXPECT_EQ(Name(), Folder() + road) << why; };

    host.drivenCar->state.road.reset();
    nameEnds("a car on no road");
    host.drivenCar->state.road = u"Main";

    host.journal->SetFault("GetRoad", TestHost::Fault::Nil, 2);
    nameEnds("a road that is gone when asked again");

    host.drivingContext()->drivenInstance = host.MakeObject(1);
    nameEnds("a driven object that is no car instance");

    host.drivingContext()->drivenInstance = nullptr;
    nameEnds("no driven object");

    host.mainForm()->drivingContext = nullptr;
    host.journal->Clear();
    nameEnds("no driving context");
    EXPECT_THAT(host.journal->Calls(), ElementsAre("GetDataFolder()", "GetMainForm()", "GetDrivingContext()"));

    host.app->mainForm = nullptr;
    nameEnds("no main form");
}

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
