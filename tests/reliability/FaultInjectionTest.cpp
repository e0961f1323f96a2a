// Every OS file operation of a record, failed in turn: the Nth operation (N = 1, 2, ...) fails once,
// from then on, or by taking only part of a write, over one record appended to a file and over the
// first record of a new file. The exception comes out exactly when a fault was hit, and the file
// holds its earlier lines, or those and the whole new record; never a part of a line. A write the OS
// takes only in part is never followed by another (under a file-size limit that would raise SIGXFSZ).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ios>
#include <system_error>

#include "export/CsvColumns.h"
#include "platform/OsErrors.h"
#include "platform/Paths.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/support/FaultyFileCalls.h"
#include "tests/support/ScratchFolder.h"

namespace Reliability {
namespace {

using TestHost::FaultMode;
using TestHost::ScopedFaultyFileCalls;

struct FaultCase {
    const char* name;
    FaultMode mode;
    int error;
    bool newFile;  // the faulted record is the first of a new file
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class EveryOperationFails : public ::testing::TestWithParam<FaultCase> {};

TEST_P(EveryOperationFails, RaisesExactlyWhenHitAndLeavesOnlyWholeLines) {
    const FaultCase& c = GetParam();
    const std::string header = TestHost::Header;
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + ", " + Name(c.mode));
        TestHost::ScratchFolder folder("velomark-faults");
        // The sweep counts the record's own operations; the metadata's are swept in LogMetadataFaultTest.
        LoggingPlugin plugin(folder.Path(), LoggingPlugin::Metadata::Off);
        if (!c.newFile) {
            plugin.Report();
            plugin.Report();
        }
        const std::string before = TestHost::FileBytes(plugin.File());
        const bool existed = std::filesystem::exists(plugin.File());

        ScopedFaultyFileCalls faults;
        faults.Arm(n, c.mode, c.error);
        bool raised = false;
        try {
            plugin.Report();
        } catch (const std::ios_base::failure& e) {
            raised = true;
            // A short write that reports success gives no reason; the record says it stopped short.
            const auto& log = faults.Log();
            const bool shortWrite = c.mode == FaultMode::ShortWriteThenFull &&
                                    std::find(log.begin(), log.end(), "write (part)") != log.end();
            EXPECT_EQ(e.code(), std::error_code(shortWrite ? Platform::OsError::NoProgress : c.error, std::system_category()))
                << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the I/O exception: " << e.what();
        }
        const bool hit = faults.Hit();
        std::string operations;
        for (const std::string& op : faults.Log()) operations += op + " ";
        faults.Disarm();
        EXPECT_EQ(raised, hit) << "operations: " << operations;
        const std::size_t part = operations.find("write (part)");
        const std::string afterPart = part == std::string::npos ? "" : operations.substr(part + 1);
        EXPECT_EQ(afterPart.find("write"), std::string::npos) << "a write after a short one: " << operations;

        // Earlier lines intact; at most the one new record, whole, after them.
        const std::string after = TestHost::FileBytes(plugin.File());
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << "earlier lines changed: " << after;
        const std::string added = after.substr(before.size());
        if (!added.empty()) {
            const std::vector<std::string> lines = Lines(added);
            const std::size_t records = c.newFile ? 2 : 1;
            ASSERT_EQ(lines.size(), records) << "added: " << added;
            EXPECT_EQ(added.substr(added.size() - Platform::LineBreak.size()), Platform::LineBreak) << "added: " << added;
            if (c.newFile) {
                EXPECT_EQ(lines[0], header);
            }
            EXPECT_EQ(FieldCount(lines.back()), VelomarkPluginMain::ColumnCount) << lines.back();
        }
        if (c.newFile && !existed && !hit) {
            EXPECT_FALSE(added.empty()) << "no fault, yet nothing was written";
        }

        // With the fault gone the next record is written, and the file is whole: one header, then records.
        plugin.Report();
        const std::string healed = TestHost::FileBytes(plugin.File());
        EXPECT_EQ(LogFileFault(healed), "") << "after operation " << n << " failed: " << healed;
        EXPECT_EQ(Lines(healed).size(), Lines(after).size() + (after.empty() ? 2 : 1));

        if (!hit) break;  // n is past the last operation of a record
    }
    EXPECT_GT(n, 3) << "a record took fewer operations than expected";
}

INSTANTIATE_TEST_SUITE_P(
    Record, EveryOperationFails,
    ::testing::Values(FaultCase{"AppendOnce", FaultMode::Once, EIO, false},
                      FaultCase{"AppendFromThenOn", FaultMode::FromThenOn, ENOSPC, false},
                      FaultCase{"AppendPartialWrite", FaultMode::PartialWrite, EIO, false},
                      FaultCase{"AppendShortWriteThenFull", FaultMode::ShortWriteThenFull, ENOSPC, false},
                      FaultCase{"NewFileOnce", FaultMode::Once, EIO, true},
                      FaultCase{"NewFileFromThenOn", FaultMode::FromThenOn, ENOSPC, true},
                      FaultCase{"NewFilePartialWrite", FaultMode::PartialWrite, EIO, true},
                      FaultCase{"NewFileShortWriteThenFull", FaultMode::ShortWriteThenFull, ENOSPC, true}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace Reliability
