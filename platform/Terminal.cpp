#include "platform/Terminal.h"

#include "platform/ConsoleText.h"

#if defined(_WIN32)
#  include <io.h>
#  include <windows.h>
#  ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#    define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#  endif
#else
#  include <poll.h>
#  include <termios.h>
#  include <unistd.h>

#  include <cerrno>
#  include <new>
#  include <string>

#  include "platform/CodePage.h"
#endif

namespace Platform {

bool IsTerminal(std::FILE* stream) noexcept {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

#if defined(_WIN32)

namespace {

HANDLE ConsoleOf(std::FILE* stream) noexcept { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

bool StandardInputIsTerminal() noexcept {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool EnableEscapeSequences(std::FILE* stream) noexcept {
    HANDLE console = ConsoleOf(stream);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool TerminalTakesUtf8(std::FILE* stream) noexcept { return IsWindowsConsole(stream) || GetConsoleOutputCP() == CP_UTF8; }

// Keys as they come, as UTF-16 characters: no line editing, no echo, Ctrl-C as a key rather than a
// signal.
RawKeyboard::RawKeyboard(bool (*stopRequested)() noexcept) noexcept : stopRequested_(stopRequested) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) return;
    savedMode_ = mode;
    active_ = SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                             ENABLE_PROCESSED_INPUT)) != 0;
}

RawKeyboard::~RawKeyboard() {
    if (active_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode_);
}

// Waits until the console's input holds a character to read, dropping the events that type
// nothing (key releases, focus, mouse), which would otherwise wake the wait again and again. A
// character typed as Alt and digits comes with the release of Alt.
bool RawKeyboard::WaitForCharacter() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (true) {
        if (StopRequested()) return false;
        const DWORD waited = WaitForSingleObject(in, StopCheckMilliseconds);
        if (waited == WAIT_TIMEOUT) continue;
        if (waited != WAIT_OBJECT_0) return true;  // ReadConsoleW reports what is wrong
        INPUT_RECORD event{};
        DWORD count = 0;
        if (!PeekConsoleInputW(in, &event, 1, &count)) return true;
        if (count == 0) continue;
        const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
        if (event.EventType == KEY_EVENT && key.uChar.UnicodeChar != 0 && (key.bKeyDown || key.wVirtualKeyCode == VK_MENU))
            return true;
        if (!ReadConsoleInputW(in, &event, 1, &count)) return true;
    }
}

Key RawKeyboard::Read() {
    if (!active_) return {KeyKind::EndOfInput};
    while (true) {
        if (stopRequested_ && !WaitForCharacter()) return {KeyKind::StopRequested};
        // Keys that type nothing (arrows, function keys) give no character here and are not seen.
        wchar_t typed = 0;
        DWORD got = 0;
        if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), &typed, 1, &got, nullptr) || got == 0)
            return {KeyKind::EndOfInput};
        const char32_t c = static_cast<char16_t>(typed);
        switch (c) {
            case U'\r': return {KeyKind::Enter};
            case 27: return {KeyKind::Escape};
            case 8: return {KeyKind::Backspace};
            case U'\t': return {KeyKind::Tab};
            case 26: return {KeyKind::EndOfInput};
            case 3: return {KeyKind::Interrupt};
            default: break;
        }
        if (c < 0x20) return {KeyKind::Other};
        if (c >= 0xD800 && c < 0xDC00) {
            pendingHigh_ = static_cast<char16_t>(c);
            continue;
        }
        if (c >= 0xDC00 && c < 0xE000) {
            if (!pendingHigh_) return {KeyKind::Other};
            const char32_t full = 0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (c - 0xDC00);
            pendingHigh_ = 0;
            return {KeyKind::Character, full};
        }
        return {KeyKind::Character, c};
    }
}

#else

bool StandardInputIsTerminal() noexcept { return isatty(STDIN_FILENO) != 0; }

bool EnableEscapeSequences(std::FILE* stream) noexcept { return IsTerminal(stream); }

bool TerminalTakesUtf8(std::FILE*) noexcept {
    std::string set = SystemCharacterSet();
    for (char& c : set) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return set == "UTF-8" || set == "UTF8";
}

struct RawKeyboard::Saved {
    termios settings;
};

RawKeyboard::RawKeyboard(bool (*stopRequested)() noexcept) noexcept : stopRequested_(stopRequested) {
    termios settings{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return;
    saved_ = new (std::nothrow) Saved{settings};
    if (!saved_) return;
    // Keys as they come: no line editing, no echo, no signals from Ctrl-C, Return as CR.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    settings.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // TCSANOW keeps what was typed before: it is read as the first keys.
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

RawKeyboard::~RawKeyboard() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
    delete saved_;
}

int RawKeyboard::NextByte(int waitMilliseconds) {
    if (pushedBack_ >= 0) {
        const int b = pushedBack_;
        pushedBack_ = -1;
        return b;
    }
    while (true) {
        if (waitMilliseconds >= 0) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&in, 1, waitMilliseconds);
            if (ready == 0) return -2;
            if (ready < 0 && errno == EINTR) continue;
        } else if (stopRequested_) {
            // A signal ends the poll at once (it is never restarted); the slices cover one that
            // arrives just before the poll begins.
            if (StopRequested()) return -3;
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&in, 1, StopCheckMilliseconds);
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        }
        unsigned char byte = 0;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return -1;  // closed, or the terminal went away
    }
}

char32_t RawKeyboard::Utf8Character(int lead) {
    const int follow = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (lead >= 0xF5 || follow == 0) return static_cast<char32_t>(lead);
    char32_t code = static_cast<char32_t>(lead & (0x3F >> follow));
    for (int i = 0; i < follow; ++i) {
        const int b = NextByte(100);
        if (b < 0x80 || b >= 0xC0) {  // not a continuation: the lead byte stands alone
            if (b >= 0) pushedBack_ = b;
            return static_cast<char32_t>(lead);
        }
        code = (code << 6) | static_cast<char32_t>(b & 0x3F);
    }
    return code;
}

Key RawKeyboard::Read() {
    if (!active_) return {KeyKind::EndOfInput};
    const int b = NextByte(-1);
    switch (b) {
        case -3: return {KeyKind::StopRequested};
        case -1:
        case 4: return {KeyKind::EndOfInput};
        case 3: return {KeyKind::Interrupt};
        case '\r':
        case '\n': return {KeyKind::Enter};
        case '\t': return {KeyKind::Tab};
        case 8:
        case 127: return {KeyKind::Backspace};
        case 27: {
            const int next = NextByte(50);
            if (next == -2 || next == -1) return {KeyKind::Escape};
            if (next == 27) {  // Escape twice
                pushedBack_ = next;
                return {KeyKind::Escape};
            }
            if (next == '[') {  // a key's control sequence: parameter bytes up to the final byte
                int c = 0;
                do c = NextByte(50);
                while (c >= 0x20 && c < 0x40);
                return {KeyKind::Other};
            }
            if (next == 'O') (void)NextByte(50);  // a function key: one more byte
            return {KeyKind::Other};  // Alt with a key
        }
        default: break;
    }
    if (b < 0x20) return {KeyKind::Other};
    if (b < 0x80) return {KeyKind::Character, static_cast<char32_t>(b)};
    return {KeyKind::Character, Utf8Character(b)};
}

#endif

}  // namespace Platform
