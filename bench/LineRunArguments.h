// The arguments of the whole-process baselines: COUNT lines of LENGTH bytes (line break included)
// appended to FILE, one at a time.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace Bench {

struct LineRun {
    long count = 0;
    std::string line;  // LENGTH bytes, the last a line break
    const char* file = nullptr;
};

// The run argv asks for, or nothing (with the usage told) when it asks for none.
inline std::optional<LineRun> ReadLineRun(int argc, char** argv, const char* program) {
    const long count = argc == 4 ? std::strtol(argv[1], nullptr, 10) : -1;
    const long length = argc == 4 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (count < 0 || length < 1) {
        std::fprintf(stderr, "usage: %s COUNT LENGTH FILE\n", program);
        return std::nullopt;
    }
    return LineRun{count, std::string(static_cast<std::size_t>(length) - 1, 'x') + "\n", argv[3]};
}

}  // namespace Bench
