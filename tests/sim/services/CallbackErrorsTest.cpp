// The host's report of exceptions out of a plug-in: one line per message, repeats counted and given
// at the end, every line one line whatever the message holds.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "sim/services/CallbackErrors.h"

namespace VxHost {
namespace {

void Raise(CallbackErrors& errors, const std::string& where, const char* what) {
    errors.Guard(where, [&] { throw std::runtime_error(what); });
}

TEST(CallbackErrors, ARepeatedMessageIsWrittenOnceAndCountedAtTheEnd) {
    std::ostringstream out;
    CallbackErrors errors(out);
    for (int i = 0; i < 2589; ++i) Raise(errors, "log report", "cannot make the folder /data/Log: Permission denied");
    Raise(errors, "event 70 (time step)", "cannot make the folder /data/Log: Permission denied");
    Raise(errors, "log report", "disk full");
    Raise(errors, "log report", "disk full");
    errors.Guard("unloading the plug-in", [] { throw 42; });
    EXPECT_EQ(out.str(),
              "vxhost: log report: the plug-in raised: cannot make the folder /data/Log: Permission denied\n"
              "vxhost: event 70 (time step): the plug-in raised: cannot make the folder /data/Log: Permission denied\n"
              "vxhost: log report: the plug-in raised: disk full\n"
              "vxhost: unloading the plug-in: the plug-in raised: an exception that is not a standard exception\n");
    EXPECT_EQ(errors.Count(), 2593);

    errors.ReportRepeats();
    EXPECT_TRUE(out.str().ends_with(
        "vxhost: log report: the plug-in raised: cannot make the folder /data/Log: Permission denied ... and 2588 more "
        "times\n"
        "vxhost: log report: the plug-in raised: disk full ... and 1 more times\n"))
        << out.str();
    // Counted from the report on: the same message is new again.
    Raise(errors, "log report", "disk full");
    EXPECT_TRUE(out.str().ends_with("times\nvxhost: log report: the plug-in raised: disk full\n")) << out.str();
}

TEST(CallbackErrors, ControlCharactersInAMessageAreWrittenAsEscapes) {
    std::ostringstream out;
    CallbackErrors errors(out);
    Raise(errors, "log report", "no file\nC:\\Log\r\t\x01\x7F""caf\xC3\xA9");
    EXPECT_EQ(out.str(), "vxhost: log report: the plug-in raised: no file\\nC:\\Log\\r\\t\\x01\\x7fcaf\xC3\xA9\n");
}

}  // namespace
}  // namespace VxHost
