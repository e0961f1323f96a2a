// Conversion of the host's UTF-16 text to the 8-bit code page a text file is written in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// The system's: CP_ACP on Windows; elsewhere the locale's character set, UTF-8 in place of the
// C and POSIX locales' ASCII.
inline constexpr unsigned SystemCodePage = 0;
inline constexpr unsigned Utf8CodePage = 65001;

// Appends text converted to one code page. Characters the code page cannot hold become "?". Text
// that is all ASCII is copied as it is, without any conversion call.
class CodePageEncoder {
public:
    // 0: the system's code page; 65001: UTF-8; any other number n: Windows code page n (on POSIX
    // the character set "CPn", when the system knows it).
    explicit CodePageEncoder(unsigned codePage);
#if !defined(_WIN32)
    // A POSIX character set by name ("ISO-8859-1", "UTF-8", ...). One the system does not know
    // holds ASCII only.
    static CodePageEncoder ForCharacterSet(std::string name);
#endif
    CodePageEncoder(CodePageEncoder&&) noexcept;
    CodePageEncoder& operator=(CodePageEncoder&&) noexcept;
    ~CodePageEncoder();

    void Append(std::string& out, std::u16string_view text) const;
    // Appends text known to be ASCII.
    void AppendAscii(std::string& out, std::string_view ascii) const;
    // Whether ASCII text is the same in this code page (true for every code page a system uses for
    // its locale or as its ANSI code page; false for EBCDIC and the like).
    bool KeepsAscii() const noexcept;

    // The character set used ("CP1252", "UTF-8", "ANSI_X3.4-1968", ...).
    const std::string& Name() const noexcept;

    // The encoder of the system's code page, made on first use.
    static const CodePageEncoder& System();

private:
    struct State;
    explicit CodePageEncoder(std::unique_ptr<State> state) noexcept;
    void Convert(std::string& out, std::u16string_view text) const;
    std::unique_ptr<State> state_;
};

#if !defined(_WIN32)
// The character set of the environment's locale: of the first set of LC_ALL, LC_CTYPE and LANG, the
// part after "." ("de_DE.UTF-8" gives "UTF-8"), else the character set of that locale; "C", "POSIX"
// or nothing set give ASCII ("ANSI_X3.4-1968"). The process locale is neither read nor changed.
std::string SystemCharacterSet();
#endif

}  // namespace Platform
