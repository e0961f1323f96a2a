#include "platform/ConsoleText.h"

#include <algorithm>
#include <iostream>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include "platform/Utf.h"
#endif

namespace Platform {

namespace {

#if defined(_WIN32)
HANDLE HandleOf(std::FILE* stream) noexcept { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }
#endif

// How many bytes from the start of text form whole UTF-8 characters: a character cut by the end of
// a buffer waits for its other bytes instead of turning into two replacement characters.
std::size_t WholeCharacters(std::string_view text) noexcept {
    std::size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[start - 1]);
        if (byte < 0x80) return text.size();
        --start;
        if (byte >= 0xC0) {  // the lead byte of the last character
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return text.size() - start >= length ? text.size() : start;
        }
    }
    return text.size();  // no lead byte in reach: malformed, pass it on as it is
}

// A stream buffer that keeps text until a line is complete (or the stream is flushed) and then
// hands it to WriteText.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(std::FILE* stream) : stream_(stream) {}
    ~ConsoleBuffer() override { Emit(pending_.size()); }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n') Emit(WholeCharacters(pending_));
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pending_.append(text, static_cast<std::size_t>(n));
        if (std::string_view(text, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos)
            Emit(WholeCharacters(pending_));
        return n;
    }
    int sync() override {
        Emit(WholeCharacters(pending_));
        return 0;
    }

private:
    void Emit(std::size_t length) {
        if (length == 0) return;
        WriteText(stream_, std::string_view(pending_).substr(0, length));
        pending_.erase(0, length);
    }

    std::FILE* stream_;
    std::string pending_;
};

}  // namespace

struct ConsoleStreams::Redirect {
    Redirect(std::ostream& stream, std::FILE* file) : stream_(stream), buffer_(file), previous_(stream.rdbuf(&buffer_)) {}
    ~Redirect() {
        stream_.flush();
        stream_.rdbuf(previous_);
    }
    std::ostream& stream_;
    ConsoleBuffer buffer_;
    std::streambuf* previous_;
};

bool IsWindowsConsole([[maybe_unused]] std::FILE* stream) noexcept {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
#else
    return false;
#endif
}

void WriteText(std::FILE* stream, std::string_view utf8) {
#if defined(_WIN32)
    if (IsWindowsConsole(stream)) {
        std::fflush(stream);
        const std::u16string wide = FromUtf8(utf8);
        const HANDLE console = HandleOf(stream);
        std::size_t done = 0;
        while (done < wide.size()) {
            // The console takes a bounded amount per call.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            DWORD written = 0;
            if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
            done += written;
        }
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

ConsoleStreams::ConsoleStreams() {
    if (IsWindowsConsole(stdout)) out_ = std::make_unique<Redirect>(std::cout, stdout);
    if (IsWindowsConsole(stderr)) err_ = std::make_unique<Redirect>(std::cerr, stderr);
}

ConsoleStreams::~ConsoleStreams() = default;

}  // namespace Platform
