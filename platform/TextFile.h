// A text file written in an 8-bit code page, the way the runtime's buffered text files work: bind a
// name, create or open for appending, write text and line breaks, close.
//
// What is written stays in the object's buffer; Close hands all of it to the OS in one write (a
// record costs one write call, and a process that dies before Close leaves no part of a line).
// If the OS takes only part of that write, the file is cut back at once to its length before the
// write, so that no half line remains, and nothing more is written: under a file-size limit a
// second write would be answered with SIGXFSZ. Only regular files are opened (OpenMode). Every
// failure raises std::ios_base::failure with std::error_code(OS error, std::system_category()).
// All OS calls go through CurrentFileCalls().
// An object may be bound and opened again and again; its buffer keeps its room between uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/FileCalls.h"
#include "platform/Paths.h"

namespace Platform {

class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // A file still open is closed; what its buffer holds is dropped.
    ~TextFile();

    // Binds the file to a name and a code page (0: the system's). Raises when the name cannot
    // name a file (it holds a NUL character).
    void Assign(std::u16string_view name, unsigned codePage = SystemCodePage);
    // Creates the file, or empties it when it exists.
    void Rewrite();
    // Opens an existing file; what is written goes to its end.
    void Append();
    // Opens the file for appending; when there is none, creates it exclusively (never through a
    // dangling link, never over a file that another writer has just created: that one is appended
    // to). Returns whether the file holds nothing. An empty file is held under the writers' lock
    // until Close or Discard, so that of several writers (threads or processes) that meet it,
    // exactly one finds it empty and the others find what that one wrote.
    bool AppendOrCreate();
    // Converts text to the file's code page into the buffer.
    void Write(std::u16string_view text);
    // Text known to be ASCII (numbers, fixed words): no conversion where the code page keeps ASCII.
    void WriteAscii(std::string_view ascii) {
        if (rawAscii_)
            buffer_ += ascii;
        else
            WriteConvertedAscii(ascii);
    }
    // The platform's line break (LineBreak of Paths.h) into the buffer.
    void WriteLine() { WriteAscii(LineBreak); }
    // Writes the buffer in one call and closes the file; closed also when this raises.
    void Close();
    // Closes the file without writing what the buffer holds (for giving up on a half-built line).
    void Abandon() noexcept;
    // Abandon, and a file that AppendOrCreate created and that still holds nothing is removed again.
    // Close does the same when its write fails.
    void Discard() noexcept;

    bool IsOpen() const noexcept { return open_; }
    // Whether ASCII text goes into the file as it is (open, in a code page that keeps ASCII).
    bool KeepsAscii() const noexcept { return rawAscii_; }
    const std::u16string& Name() const noexcept { return name_; }
    // The bound name in the OS's form (for the existence test of the same name).
    const NativePath& NativeName() const noexcept { return native_; }

private:
    void Open(OpenMode mode, const char* operation);
    void RequireOpen(const char* operation) const;
    [[nodiscard]] int WriteBuffer(const FileCalls& calls);
    void CutBack(const FileCalls& calls, std::size_t taken) noexcept;
    [[nodiscard]] int HoldEmpty(const FileCalls& calls, std::uint64_t& length, bool& gone);
    void CloseRemovingIfCreatedAndEmpty(const FileCalls& calls) noexcept;
    void WriteConvertedAscii(std::string_view ascii);

    std::u16string name_;
    NativePath native_;
    const CodePageEncoder* encoder_ = nullptr;
    std::unique_ptr<CodePageEncoder> ownEncoder_;  // for a code page other than the system's
    std::string buffer_;
    FileHandle handle_ = 0;
    bool assigned_ = false;
    bool open_ = false;
    bool rawAscii_ = false;  // open, in a code page that keeps ASCII as it is
    bool created_ = false;   // open, and created by AppendOrCreate
    // Open by AppendOrCreate, and the file's length then (where this object's write goes when no
    // one else writes meanwhile).
    bool lengthKnown_ = false;
    std::uint64_t lengthAtOpen_ = 0;
    // Where this object's last whole write left the bound file (0: not known). The next
    // AppendOrCreate passes it on to the open, which may then leave out the check of what it opened.
    std::uint64_t endOfLastWrite_ = 0;
};

}  // namespace Platform
