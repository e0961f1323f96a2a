// The bare file work of a run's records, as a whole program: for each of COUNT records of LENGTH
// bytes, what the plug-in asks of the system per record (one existence test, one open for
// appending, one write of the line, one close), through the same platform calls and nothing else.
// The second baseline of bench/heavy_traffic_windows.sh, after open-write-close.
//   file_floor COUNT LENGTH FILE
#include <cstdio>
#include <optional>

#include "bench/LineRunArguments.h"
#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
    const std::optional<Bench::LineRun> run = Bench::ReadLineRun(argc, argv, "file_floor");
    if (!run) return 2;
    const Platform::FileCalls& os = Platform::SystemFileCalls();
    const Platform::NativePath path = Platform::ToNativePath(Platform::FromUtf8(run->file));
    Platform::FileHandle handle = 0;
    if (os.open(path, Platform::OpenMode::CreateTruncate, handle) != 0 || os.close(handle) != 0) {
        std::fprintf(stderr, "file_floor: cannot create %s\n", run->file);
        return 1;
    }
    for (long i = 0; i < run->count; ++i) {
        Platform::PathKind kind{};
        std::size_t written = 0;
        os.stat(path, kind);
        if (os.open(path, Platform::OpenMode::Append, handle) != 0) {
            std::fprintf(stderr, "file_floor: open failed at record %ld\n", i);
            return 1;
        }
        os.write(handle, run->line.data(), run->line.size(), written);
        os.close(handle);
    }
    return 0;
}
