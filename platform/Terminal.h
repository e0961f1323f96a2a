// Terminals: whether a standard stream goes to one, and the keyboard of the terminal on standard
// input read key by key, for the few places where a person at the terminal answers the program.
#pragma once

#include <cstdio>

namespace Platform {

bool IsTerminal(std::FILE* stream) noexcept;

// Whether standard input is a terminal a person types on. On Windows only a console counts: the NUL
// device is a character device too, but nobody types on it.
bool StandardInputIsTerminal() noexcept;

// Lets a terminal stream act on escape sequences (cursor movement, erasing); a Windows console
// needs to be told, other terminals always do. Returns whether the stream takes them.
[[nodiscard]] bool EnableEscapeSequences(std::FILE* stream) noexcept;

// Whether every character of UTF-8 text written to a terminal stream shows: on POSIX when the
// environment's character set is UTF-8; on a Windows console always, since WriteText (ConsoleText.h)
// hands it UTF-16.
bool TerminalTakesUtf8(std::FILE* stream) noexcept;

enum class KeyKind {
    Character,   // a printable character, in Key::character
    Enter,
    Escape,
    Backspace,
    Tab,
    EndOfInput,  // the terminal closed, or Ctrl-D (Ctrl-Z on Windows)
    Interrupt,   // Ctrl-C
    Other,       // a key that types nothing (arrows, function keys, other control keys)
    StopRequested,  // no key: the program was asked to stop (RawKeyboard's stopRequested)
};

struct Key {
    KeyKind kind = KeyKind::Other;
    char32_t character = 0;
};

// The keyboard of the terminal on standard input, key by key: no echo and no line editing while
// the object lives; the terminal's earlier settings come back when it goes. Ctrl-C arrives as a
// key, so that the caller can put the terminal in order before it stops the program. A program
// asked to stop from outside (a signal, a console event) must not wait for a key: while waiting,
// Read asks stopRequested (when given) at least every tenth of a second and at once after a
// signal, and gives StopRequested once it says yes.
class RawKeyboard {
public:
    explicit RawKeyboard(bool (*stopRequested)() noexcept = nullptr) noexcept;
    ~RawKeyboard();
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;

    // False when standard input is no terminal or its settings could not be changed; Read then
    // gives EndOfInput.
    bool Active() const noexcept { return active_; }

    // Waits for the next key. A lone Escape is told from the start of a key's escape sequence by
    // the short pause after it. Bytes that are not UTF-8 are taken as Latin-1 characters.
    Key Read();

private:
    // The wait for a key in slices, so that a stop request is seen while nobody types.
    static constexpr int StopCheckMilliseconds = 100;
    bool StopRequested() const noexcept { return stopRequested_ && stopRequested_(); }

    bool active_ = false;
    bool (*stopRequested_)() noexcept = nullptr;
#if defined(_WIN32)
    bool WaitForCharacter();  // false: a stop was requested
    unsigned long savedMode_ = 0;  // the console input mode to restore
    char16_t pendingHigh_ = 0;     // the first half of a surrogate pair
#else
    int NextByte(int waitMilliseconds);  // -1: end of input, -2: nothing within the wait, -3: stop requested
    char32_t Utf8Character(int lead);

    struct Saved;
    Saved* saved_ = nullptr;
    int pushedBack_ = -1;
#endif
};

}  // namespace Platform
