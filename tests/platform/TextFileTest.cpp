// The platform's text file: buffering to one write at close, appending, failures with their OS
// codes, and the cut back after a write the OS took only in part.
#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <system_error>

#include "platform/OsErrors.h"
#include "platform/TextFile.h"
#include "tests/support/CsvText.h"
#include "tests/support/FaultyFileCalls.h"
#include "tests/support/ScratchFolder.h"

namespace {

using TestHost::ScopedFaultyFileCalls;
using TestHost::FileBytes;
using TestHost::Line;
using TestHost::WriteBytes;

class TextFileTest : public testing::Test {
protected:
    std::filesystem::path File(const std::string& name = "file.txt") const { return folder.Path() / name; }
    // Runs f and returns the OS code of the std::ios_base::failure it raises (-1: none).
    template <class F>
    static int FailureCode(F&& f) {
        try {
            f();
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(e.code().category(), std::system_category()) << e.what();
            return e.code().value();
        }
        return -1;
    }

    TestHost::ScratchFolder folder{"velomark-textfile"};
    ScopedFaultyFileCalls faulty;
    TestHost::FileCallFaults& faults = ScopedFaultyFileCalls::faults();
};

TEST_F(TextFileTest, KeepsEverythingUntilCloseAndHandsItOverInOneWrite) {
    Platform::TextFile file;
    file.Assign(File().u16string());
    file.Rewrite();
    file.Write(u"Time,Model,");
    file.WriteLine();
    file.Write(u"1.5,Sedan");
    file.WriteLine();
    EXPECT_EQ(std::filesystem::file_size(File()), 0u) << "nothing may reach the file before Close";
    EXPECT_EQ(faults.writes, 0);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(faults.writes, 1);
    EXPECT_EQ(faults.closes, 1);
    EXPECT_EQ(FileBytes(File()), Line("Time,Model,") + Line("1.5,Sedan"));
}

TEST_F(TextFileTest, RewriteEmptiesAnExistingFileAndAppendAddsToItsEnd) {
    WriteBytes(File(), Line("old"));
    Platform::TextFile file;
    file.Assign(File().u16string());
    file.Append();
    file.Write(u"more");
    file.WriteLine();
    file.Close();
    EXPECT_EQ(FileBytes(File()), Line("old") + Line("more"));

    file.Rewrite();
    file.Write(u"new");
    file.Close();
    EXPECT_EQ(FileBytes(File()), "new");
}

TEST_F(TextFileTest, FailuresRaiseTheIoExceptionWithTheOsCode) {
    Platform::TextFile file;
    file.Assign((folder.Path() / "missing" / "file.txt").u16string());
    EXPECT_EQ(FailureCode([&] { file.Rewrite(); }), Platform::OsError::PathNotFound) << "a missing folder";
    file.Assign(File().u16string());
    EXPECT_EQ(FailureCode([&] { file.Append(); }), Platform::OsError::FileNotFound) << "appending to a missing file";
    EXPECT_NE(FailureCode([&] { file.Write(u"x"); }), -1) << "writing to a file that is not open";
    EXPECT_NE(FailureCode([&] { file.Close(); }), -1) << "closing a file that is not open";
    EXPECT_NE(FailureCode([&] { file.Assign(std::u16string(u"a\0b", 3)); }), -1) << "a name with a NUL";

    file.Assign(File().u16string());
    faults.openError = Platform::OsError::AccessDenied;
    EXPECT_EQ(FailureCode([&] { file.Rewrite(); }), Platform::OsError::AccessDenied);
}

// The OS takes part of the line and returns: no second write (under a file-size limit the kernel
// answers one with SIGXFSZ), the part is cut off at once, and the failure raises.
TEST_F(TextFileTest, AShortWriteIsCutBackAtOnceAndNeverContinued) {
    WriteBytes(File(), Line("kept"));
    faults.firstWriteTakes = 3;

    Platform::TextFile file;
    file.Assign(File().u16string());
    file.Append();
    file.Write(u"a record line");
    file.WriteLine();
    EXPECT_EQ(FailureCode([&] { file.Close(); }), Platform::OsError::NoProgress) << "no reason given: it stopped short";
    EXPECT_FALSE(file.IsOpen()) << "the file is closed also when the write fails";
    EXPECT_EQ(faults.writes, 1);
    EXPECT_EQ(faults.closes, 1);
    EXPECT_EQ(faults.truncates, 1);
    EXPECT_EQ(FileBytes(File()), Line("kept")) << "no half line may stay";
}

TEST_F(TextFileTest, AFailingCloseRaisesAfterTheLineWasHandedOver) {
    faults.closeError = Platform::OsError::IoError;
    Platform::TextFile file;
    file.Assign(File().u16string());
    file.Rewrite();
    file.Write(u"line");
    EXPECT_EQ(FailureCode([&] { file.Close(); }), Platform::OsError::IoError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FileBytes(File()), "line");
}

TEST_F(TextFileTest, AbandonClosesWithoutWriting) {
    WriteBytes(File(), "kept");
    {
        Platform::TextFile file;
        file.Assign(File().u16string());
        file.Append();
        file.Write(u"half a li");
        file.Abandon();
        EXPECT_FALSE(file.IsOpen());
    }
    {
        Platform::TextFile file;  // the destructor does the same
        file.Assign(File().u16string());
        file.Append();
        file.Write(u"half a li");
    }
    EXPECT_EQ(faults.writes, 0);
    EXPECT_EQ(faults.closes, 2);
    EXPECT_EQ(FileBytes(File()), "kept");
}

TEST_F(TextFileTest, TextIsWrittenInTheFileCodePage) {
    Platform::TextFile file;
    file.Assign(File().u16string(), Platform::Utf8CodePage);
    file.Rewrite();
    file.Write(u"Gr\u00FC\u00DFe");
    file.Close();
    EXPECT_EQ(FileBytes(File()), "Gr\xC3\xBC\xC3\x9F" "e");

    file.Assign(File().u16string(), 1252);
    file.Rewrite();
    file.Write(u"Gr\u00FC\u00DFe \u20AC \u4E2D");
    file.Close();
    EXPECT_EQ(FileBytes(File()), "Gr\xFC\xDF" "e \x80 ?");
}

}  // namespace
