// ThrowUnreadable of JsonReader.h: the message for a scenario, replay or edited file that cannot be read.
#include <string>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/OsErrors.h"
#include "sim/files/Files.h"
#include "sim/files/JsonReader.h"

namespace VxHost {

namespace {

// The stream that failed keeps no reason, so the file is asked again, as the system sees it now.
std::string WhyUnreadable(const std::string& path, bool readFailed) {
    const Platform::NativePath native = Platform::ToNativePath(Utf8Path(path).u16string());
    const Platform::FileCalls& calls = Platform::CurrentFileCalls();
    Platform::PathKind kind{};
    if (calls.stat(native, kind) == 0 && kind == Platform::PathKind::Directory) return "a folder, not a file";
    if (readFailed) return "reading it failed";
    Platform::FileHandle handle{};
    const int error = calls.open(native, Platform::OpenMode::Read, handle);
    if (error == 0) {
        static_cast<void>(calls.close(handle));
        return "the system gave no reason";
    }
    if (error == Platform::OsError::NotRegularFile) return "not a regular file";
    return SystemReason(error);
}

}  // namespace

void ThrowUnreadable(const std::string& path, bool readFailed) {
    throw InputError(path + ": cannot be read: " + WhyUnreadable(path, readFailed));
}

}  // namespace VxHost
