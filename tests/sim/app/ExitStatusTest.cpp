// What a command's failure makes of vxhost's exit status, in-process: the commands' own statuses
// come through as they are, and an exception that leaves a command gets a status of its own with
// one "vxhost: " line.
#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>

#include "sim/app/ExitStatus.h"
#include "sim/app/InfoCommand.h"
#include "tests/support/PluginUnderTest.h"

namespace VxHost {
namespace {

// The device behind a stream that takes nothing, as a full disk behind standard output; the stream
// raises on that failure.
class RefusingDevice : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(ExitStatus, AnOutputThatRaisesEndsTheCommandWithTheUnexpectedExceptionStatusAndOneLine) {
    RefusingDevice device;
    std::ostream out(&device);
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    const ExitStatus status = RunReportingExceptions(err, [&] { return RunInfo(TestHost::PluginLibraryPath(), out, err); });
    EXPECT_EQ(status, ExitStatus::UnexpectedException);
    EXPECT_EQ(err.str().rfind("vxhost: ", 0), 0u) << err.str();
    EXPECT_EQ(Lines(err.str()), 1u) << err.str();
}

TEST(ExitStatus, ACommandsOwnStatusComesThroughAsItIs) {
    const struct {
        const char* what;
        std::string plugin;
        ExitStatus status;
        std::string err;  // what err starts with
    } cases[] = {
        {"the built plug-in", TestHost::PluginLibraryPath(), ExitStatus::Success, ""},
        {"no plug-in there", TestHost::PluginLibraryPath() + ".missing", ExitStatus::PluginLoadFailed, "vxhost: cannot load plug-in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out, err;
        const ExitStatus status = RunReportingExceptions(err, [&] { return RunInfo(c.plugin, out, err); });
        EXPECT_EQ(status, c.status) << err.str();
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
        EXPECT_EQ(Lines(err.str()), c.err.empty() ? 0u : 1u) << err.str();
    }
}

TEST(ExitStatus, AnExceptionThatIsNoStandardOneIsReportedToo) {
    std::ostringstream err;
    const ExitStatus status = RunReportingExceptions(err, []() -> ExitStatus { throw 42; });
    EXPECT_EQ(status, ExitStatus::UnexpectedException);
    EXPECT_EQ(err.str(), "vxhost: an exception that is not a standard exception\n");
}

}  // namespace
}  // namespace VxHost
