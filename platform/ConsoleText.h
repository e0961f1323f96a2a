// Text for the standard streams as a person reads it. The program works in UTF-8; a Windows console
// shows bytes in its own code page (often 437 or 850), so text bound for one is written to it as
// UTF-16 instead and every character shows whatever that code page is. Anything else (a file, a
// pipe, a POSIX terminal) gets the UTF-8 bytes unchanged.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string_view>

namespace Platform {

// Whether the stream is a Windows console (never on POSIX).
bool IsWindowsConsole(std::FILE* stream) noexcept;

// Writes UTF-8 text to the stream: UTF-16 to a Windows console, the bytes themselves elsewhere.
// Whatever the C stream still buffers goes out first.
void WriteText(std::FILE* stream, std::string_view utf8);

// While it lives, std::cout and std::cerr reach a Windows console through WriteText; streams that
// are no console are left alone. Their earlier buffers come back, flushed, when it goes.
class ConsoleStreams {
public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

private:
    struct Redirect;
    std::unique_ptr<Redirect> out_, err_;
};

}  // namespace Platform
