// vxhost edit: the scenario-event editor with the plug-in's "Log" page, checked by what it prints
// and by the scenario file it leaves.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

// Written by hand, with the spacing and field order a person would leave: a save must keep them.
// "Record" carries another plug-in's entry; "Spare" has none.
const std::string Drive = R"({
  "name": "edit me",   "duration": 1, "stepsPerSecond": 10,
  "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
  "instances": [
    {"id": 1, "driven": true, "model": "Sedan", "description": "driven car \"A\" [x]", "road": "Main", "lane": 2,
     "speedProfile": [{"time": 0, "speed": 72}]}
  ],
  "scenario": {
    "name": "edited",
    "events": [
      {"time": 0.2,   "name": "Spare", "entries": [ ]},
      {"name": "Record", "time": 0.5,
       "entries": [ {"name": "Other.Plugin", "data": [7]} ] },
      {"time": 0.8, "entries": []}
    ]
  }
}
)";
const std::string RecordEntriesBefore = R"([ {"name": "Other.Plugin", "data": [7]} ])";

class EditCommand : public ::testing::Test {
protected:
    void SetUp() override { file_ = folder_.Write("drive.json", Drive); }
    HostRun Edit(const std::vector<std::string>& more, const std::string& shellSetup = "") {
        std::vector<std::string> args{"edit", "drive.json"};
        args.insert(args.end(), more.begin(), more.end());
        return RunVxhost(folder_.Path(), args, shellSetup);
    }
    HostRun Run() { return RunVxhost(folder_.Path(), {"run", "drive.json", "--data-folder", "data"}); }
    std::string Saved() const { return TestHost::FileBytes(file_); }
    std::vector<std::filesystem::path> Files() const { return CsvFiles(folder_.Path() / "data" / "Log"); }
    // The file as it should be when only Record's entries became entries.
    static std::string DriveWith(const std::string& entries) {
        std::string text = Drive;
        text.replace(text.find(RecordEntriesBefore), RecordEntriesBefore.size(), entries);
        return text;
    }

    TempFolder folder_;
    std::filesystem::path file_;
};

TEST_F(EditCommand, StartLogsPickedInTheEditorStartsLoggingWhenTheEventFires) {
    HostRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(Files().empty()) << run.output;

    const HostRun edit = Edit({"--event", "Record", "--select", "Start Logs"});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    EXPECT_NE(edit.output.find("Pages: Actions, Conditions, Log\n"), std::string::npos) << edit.output;
    EXPECT_NE(edit.output.find("ComboBoxSelectCommand shows \"\" (items: \"\", \"Set Profile\", \"Start Logs\", \"Stop Logs\")"),
              std::string::npos)
        << edit.output;

    run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << run.output;
    // The event fires at step 5: steps 5 to 10 are logged, after the header.
    EXPECT_EQ(ReadLines(files[0]).size(), 1u + 6) << run.output;
}

// Each item writes its entry after the other plug-in's; the empty item takes the entry out again.
// Every other byte of the file stays as it was.
TEST_F(EditCommand, EachItemReplacesOnlyTheEventsEntries) {
    const struct {
        std::string item, entries;
    } cases[] = {
        {"Set Profile", R"([{"name": "Other.Plugin", "data": [7]}, )" + LogEntryText("[1, 0]") + "]"},
        {"Stop Logs", R"([{"name": "Other.Plugin", "data": [7]}, )" + LogEntryText("[0, 0]") + "]"},
        {"Start Logs", R"([{"name": "Other.Plugin", "data": [7]}, )" + LogEntryText("[0, 1]") + "]"},
        {"", R"([{"name": "Other.Plugin", "data": [7]}])"},
    };
    std::string shownBefore = "\"\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const HostRun edit = Edit({"--event", "Record", "--select", c.item});
        ASSERT_EQ(edit.exitCode, 0) << edit.output;
        // The page shows what the file held from the edit before.
        EXPECT_NE(edit.output.find("ComboBoxSelectCommand shows " + shownBefore), std::string::npos) << edit.output;
        EXPECT_EQ(Saved(), DriveWith(c.entries));
        shownBefore = "\"" + c.item + "\"";
    }
    // After the empty item the event fires nothing of ours.
    const HostRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Files().empty()) << run.output;
}

TEST_F(EditCommand, WithoutSelectItShowsThePageAndWritesNothing) {
    ASSERT_EQ(Edit({"--event", "Record", "--select", "Stop Logs"}).exitCode, 0);
    const std::string before = Saved();
    const auto written = std::filesystem::last_write_time(file_);

    const HostRun edit = Edit({"--event", "Record"});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    EXPECT_NE(edit.output.find("Log page:\n  ComboBoxSelectCommand shows \"Stop Logs\""), std::string::npos) << edit.output;
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(std::filesystem::last_write_time(file_), written);
}

TEST_F(EditCommand, AnUnknownEventOrItemIsRefusedWithTheValidOnesAndTheFileUntouched) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--event", "Recor", "--select", "Start Logs"},
         "no scenario event named \"Recor\"; its events are: \"Spare\" (at 0.2 s), \"Record\" (at 0.5 s), an unnamed "
         "event at 0.8 s"},
        {{"--event", "", "--select", "Start Logs"}, "no scenario event named \"\""},
        {{"--event", "Record", "--select", "start logs"},
         "the list ComboBoxSelectCommand has no item \"start logs\"; its items are: \"\", \"Set Profile\", \"Start "
         "Logs\", \"Stop Logs\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const HostRun edit = Edit(c.args);
        EXPECT_EQ(edit.exitCode, 2) << edit.output;
        EXPECT_NE(edit.output.find(c.message), std::string::npos) << edit.output;
        EXPECT_EQ(Saved(), Drive);
    }
}

#if !defined(_WIN32)
// The file-size limit of the shell (ulimit -f, in blocks of 512 or 1024 bytes) stops the write of
// the temporary file, which is larger than the limit, part way: once by the signal that kills the
// process at that write, once, with the signal ignored, as a failing write. Either way the
// scenario file must still hold its old content, since it is only ever replaced by a rename of a
// complete temporary file. (This shows that the old file is not written in place; that the rename
// itself is all-or-nothing is the file system's promise.)
TEST_F(EditCommand, AnInterruptedSaveLeavesTheOldFileWhole) {
    std::string big = Drive;
    big.replace(big.find("driven car"), 0, std::string(8000, 'x'));
    folder_.Write("drive.json", big);

    HostRun killed = Edit({"--event", "Record", "--select", "Start Logs"}, "ulimit -f 2 && ");
    EXPECT_NE(killed.exitCode, 0) << killed.output;
    EXPECT_EQ(killed.output.find("Saved"), std::string::npos) << killed.output;
    EXPECT_EQ(Saved(), big);

    const HostRun failed = Edit({"--event", "Record", "--select", "Start Logs"}, "trap '' XFSZ && ulimit -f 2 && ");
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_NE(failed.output.find("cannot save drive.json: cannot write"), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("the file is left as it was"), std::string::npos) << failed.output;
    EXPECT_EQ(Saved(), big);

    // The failed write took its temporary file away; the killed one could not, and its leftover is
    // no obstacle to the next save.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        if (entry.path().extension() == ".tmp") ++leftovers;
    EXPECT_LE(leftovers, 1u);
    const HostRun saved = Edit({"--event", "Record", "--select", "Start Logs"});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_NE(Saved().find(LogEntryText("[0, 1]")), std::string::npos);
}
#endif

}  // namespace
}  // namespace E2e
