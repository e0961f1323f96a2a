// A file that cannot be read is named with the system's reason, which the failed stream does not
// keep: the reason comes from asking the system again.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "platform/FileCalls.h"
#include "platform/OsErrors.h"
#include "sim/files/JsonReader.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

std::string MessageOf(void (*read)(const std::string&), const std::string& path) {
    try {
        read(path);
    } catch (const InputError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(UnreadableFile, TheMessageGivesTheReasonTheSystemGives) {
    TestHost::ScratchFolder folder("vxhost-unreadable");
    const std::string path = (folder.Path() / "drive.json").string();
    Platform::FileCalls calls = Platform::SystemFileCalls();
    calls.open = [](const Platform::NativePath&, Platform::OpenMode, Platform::FileHandle&) {
        return Platform::OsError::AccessDenied;
    };
    const Platform::ScopedFileCalls scope(calls);
    const std::string reason = std::system_category().message(Platform::OsError::AccessDenied);
    for (auto read : {+[](const std::string& p) { static_cast<void>(ParseJsonFile(p)); },
                      +[](const std::string& p) { static_cast<void>(ReadWholeFile(p)); }}) {
        const std::string message = MessageOf(read, path);
        EXPECT_EQ(message.rfind(path + ": cannot be read: ", 0), 0u) << message;
        EXPECT_NE(message.find(reason.substr(0, reason.find_first_of(".\r\n"))), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace VxHost
