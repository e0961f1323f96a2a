// The one place where vxhost's messages that may come again are counted instead of repeated: by
// their text or by a kind of their own, and with a bound on the kinds it writes at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "sim/text/RepeatedLines.h"

namespace VxHost {
namespace {

TEST(RepeatedLines, AKindThatComesAgainIsWrittenForItsFirstCaseAndCountedAfter) {
    std::ostringstream out;
    RepeatedLines lines(out);
    int made = 0;
    // The kind is the same 10000 times while the line differs by its waypoint: the first is made
    // and written, the other 9999 are counted.
    for (int waypoint = 0; waypoint < 10000; ++waypoint)
        lines.Write("warning: unknown command \"x\"", [&] {
            ++made;
            return "warning: waypoint " + std::to_string(waypoint) + ": unknown command \"x\"";
        });
    // Without a kind of its own, the text is the kind. Its line break is written as an escape, so
    // the message stays one line both here and in the summary.
    lines.Write("the dialog\n\"A\" was closed");
    lines.Write("the dialog\n\"A\" was closed");
    lines.Write("the dialog \"B\" was closed");
    EXPECT_EQ(made, 1) << "a line is made only when it is written";
    EXPECT_EQ(out.str(),
              "vxhost: warning: waypoint 0: unknown command \"x\"\n"
              "vxhost: the dialog\\n\"A\" was closed\n"
              "vxhost: the dialog \"B\" was closed\n");

    lines.Summarise();
    EXPECT_TRUE(out.str().ends_with("\"B\" was closed\n"
                                    "vxhost: warning: unknown command \"x\" ... and 9999 more times\n"
                                    "vxhost: the dialog\\n\"A\" was closed ... and 1 more times\n"))
        << out.str();
}

TEST(RepeatedLines, BeyondItsKindsNewLinesAreOnlyCounted) {
    std::ostringstream out;
    RepeatedLines lines(out);
    const std::size_t kinds = RepeatedLines::MaxKinds + 5000;
    for (std::size_t i = 0; i < kinds; ++i) lines.Write("failure number " + std::to_string(i));
    // Number 0 is among the kinds kept, so it is counted as a repeat of its own and does not join
    // the 5000 lines that found no place.
    lines.Write("failure number 0");
    lines.Summarise();
    const std::string text = out.str();
    // 1000 lines for the numbers 0 to 999, one for the repeat of number 0 and one for the count of
    // those not written.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), RepeatedLines::MaxKinds + 2) << text.substr(0, 300);
    EXPECT_NE(text.find("vxhost: failure number 999\n"), std::string::npos);
    EXPECT_EQ(text.find("vxhost: failure number 1000\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("vxhost: failure number 0 ... and 1 more times\n"
                               "vxhost: and 5000 more lines not written: beyond 1000 different ones, lines are only counted\n"))
        << text.substr(text.size() - 300);

    // Summarised, every kind is new again.
    lines.Write("failure number 4321");
    // Number 4321 was beyond the bound before, so this is the first time it is written.
    EXPECT_TRUE(out.str().ends_with("only counted\nvxhost: failure number 4321\n"));
}

}  // namespace
}  // namespace VxHost
