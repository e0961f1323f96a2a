// The operating-system calls behind the text file and the file-system functions, gathered in one
// replaceable table so that tests can make any of them fail.
//
// Every entry returns 0 on success or the OS error code on failure (errno on POSIX, GetLastError()
// on Windows); the callers turn a code into std::error_code(code, std::system_category()). Paths
// are in the OS's own form (NativePath: UTF-8 on POSIX, UTF-16 on Windows).
//
// Replacing the table for a test, e.g. to make the second write fail with ENOSPC:
//
//   Platform::FileCalls calls = Platform::SystemFileCalls();
//   calls.write = [](Platform::FileHandle, const char*, std::size_t, std::size_t& written) {
//       written = 0;
//       return ENOSPC;
//   };
//   Platform::ScopedFileCalls scope(calls);   // restores the previous table when it ends
//
// Entries are plain function pointers (no captures); a test that needs state keeps it in a static
// or global of its own and forwards to SystemFileCalls() for the calls it does not fault. The table
// is read on every call; replace it only while no other thread uses files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// A file descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

// Every mode opens regular files only and never waits: a FIFO, a device, a socket or a directory in
// the file's place gives an error code (NotRegularFile of OsErrors.h where the OS gives none of its
// own), and so does, on Windows, a device name or a reparse point other than a link to a file.
// (An Append open that finds the length its caller expects does not look again: see openSized.)
enum class OpenMode {
    CreateTruncate,  // create the file, or empty it when it exists
    CreateNew,       // create the file; fails with NameTaken (OsErrors.h) when the name names anything, a link too
    Append,          // open an existing file, also through a link; writes go to its end
    ReadWrite,       // open an existing file, not through a link, to read it at offsets and cut it back
    Read,            // open an existing file, also through a link, to read it at offsets
};

enum class PathKind {
    Missing,
    EmptyFile,  // a file (anything but a directory) of length 0
    File,       // a file holding something
    Directory,
};

struct FileCalls {
    int (*open)(const NativePath& path, OpenMode mode, FileHandle& handle);
    // Writes at most size bytes; written tells how many the OS took (also on failure). A write that
    // would start at or beyond the process's file-size limit is not made and gives EFBIG (POSIX),
    // without the SIGXFSZ the kernel would send first; one the OS stops short at the limit or on a
    // full file system gives EFBIG or ENOSPC with the part it took.
    int (*write)(FileHandle handle, const char* data, std::size_t size, std::size_t& written);
    // Reads at most size bytes from offset; got tells how many (0 at the end of the file).
    int (*readAt)(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got);
    // The file's current length in bytes.
    int (*size)(FileHandle handle, std::uint64_t& length);
    // Cuts the file to length bytes; later writes still go to the (new) end.
    int (*truncate)(FileHandle handle, std::uint64_t length);
    int (*close)(FileHandle handle);
    // What the path names, following links. A path that names nothing gives 0 and Missing; only
    // other failures (no permission, I/O error, ...) give an error code.
    int (*stat)(const NativePath& path, PathKind& kind);
    // Creates one directory; its parent must exist.
    int (*mkdir)(const NativePath& path);
    // Removes a file.
    int (*unlink)(const NativePath& path);
    // Takes the file's writer lock without waiting: 0, or LockHeld (OsErrors.h) when another open
    // of the file holds it, or the OS code when the file system has no such locks. It is released
    // when the handle is closed. Writers take it only to decide who writes a header.
    int (*lock)(FileHandle handle);
    // Where the next read or write of this handle starts (after an appending write: its end).
    int (*position)(FileHandle handle, std::uint64_t& offset);
    // How many names the file has; 0 once it was removed while open.
    int (*links)(FileHandle handle, std::uint64_t& count);
    // open, also giving the file's length at the open (the check of what it is finds it anyway).
    // open itself is this without the length; a table that fails opens replaces both.
    // For Append, length may come in as the length the caller's own last write left the file at
    // (0: none). A file found to end exactly there is taken for that regular file without asking
    // what it is (POSIX). FIFOs and terminals have no end and character devices end at 0; a block
    // device, the other kind with a length, refuses a write at its end.
    int (*openSized)(const NativePath& path, OpenMode mode, FileHandle& handle, std::uint64_t& length);
    // Returns once every write under way on the file (by any process) has ended, changing neither
    // its bytes nor its length: 0, or an error code where the system offers no such wait.
    int (*settle)(FileHandle handle);
    // Gives the file at from the name to, replacing a file of that name in one step (readers see
    // the old file or the new one, never neither); both names in one folder.
    int (*rename)(const NativePath& from, const NativePath& to);
};

// The calls of the running system.
const FileCalls& SystemFileCalls() noexcept;

// The system's write keeps away from the process's file-size limit (POSIX: a write starting at it
// would raise SIGXFSZ). A limit in force is read before every write; the absence of one is known
// from the last read until this is called (at each start of logging) or a write fails.
void ForgetFileSizeLimit() noexcept;

// The table in use now (the system's unless a ScopedFileCalls replaced it).
const FileCalls& CurrentFileCalls() noexcept;

// Installs a table for its lifetime; the table is copied. Scopes nest.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(const FileCalls& calls) noexcept;
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCalls calls_;
    const FileCalls* previous_;
};

}  // namespace Platform
