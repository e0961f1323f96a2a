// The bare file work of a run's records, as a whole program: for each of COUNT records of LENGTH
// bytes, what the plug-in asks of the system per record (one existence test, one open for
// appending, one write of the line, one close), through the same platform calls and nothing else.
// The baseline of the whole-process comparison that bench/heavy_traffic_windows.sh makes on
// Windows, where Google Benchmark is not built.
//   file_floor COUNT LENGTH FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: file_floor COUNT LENGTH FILE\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const long length = std::strtol(argv[2], nullptr, 10);
    if (count < 0 || length < 1) return 2;
    const Platform::FileCalls& os = Platform::SystemFileCalls();
    const Platform::NativePath path = Platform::ToNativePath(Platform::FromUtf8(argv[3]));
    Platform::FileHandle handle = 0;
    if (os.open(path, Platform::OpenMode::CreateTruncate, handle) != 0 || os.close(handle) != 0) {
        std::fprintf(stderr, "file_floor: cannot create %s\n", argv[3]);
        return 1;
    }
    const std::string line = std::string(static_cast<std::size_t>(length) - 1, 'x') + "\n";
    for (long i = 0; i < count; ++i) {
        Platform::PathKind kind{};
        std::size_t written = 0;
        os.stat(path, kind);
        if (os.open(path, Platform::OpenMode::Append, handle) != 0) {
            std::fprintf(stderr, "file_floor: open failed at record %ld\n", i);
            return 1;
        }
        os.write(handle, line.data(), line.size(), written);
        os.close(handle);
    }
    return 0;
}
