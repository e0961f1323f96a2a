// File-system questions and changes in terms of the host's UTF-16 paths. Every OS call goes
// through the replaceable table of FileCalls.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileCalls.h"

namespace Platform {

// The OS form of a path: UTF-8 on POSIX (unpaired surrogates become U+FFFD), UTF-16 on Windows,
// where a path too long for the short form (248 characters and more) becomes an absolute one in the
// extended-length form (\\?\C:\..., \\?\UNC\server\share\...).
NativePath ToNativePath(std::u16string_view path);

// Raises std::ios_base::failure carrying std::error_code(code, std::system_category()).
[[noreturn]] void ThrowIoFailure(int code, std::string_view operation, std::u16string_view path);

// Whether a file (anything but a directory) of that name exists, following links. A name that
// cannot name a file (an embedded NUL) gives false. Raises std::ios_base::failure when the system
// cannot tell (no permission to look, I/O error): a caller that would create the file must not
// take "cannot tell" for "missing" and empty a file that is there.
[[nodiscard]] bool FileExists(std::u16string_view path);
[[nodiscard]] bool FileExists(const NativePath& path);

// What a path names, following links: Missing, EmptyFile, File or Directory. Raises like FileExists
// when the system cannot tell.
[[nodiscard]] PathKind FileKind(const NativePath& path);
inline bool IsFile(PathKind kind) noexcept { return kind == PathKind::File || kind == PathKind::EmptyFile; }

// Whether a directory of that name exists, following links; false also when the system cannot tell.
[[nodiscard]] bool DirectoryExists(std::u16string_view path);

// Creates the directory and every missing parent; final separators are ignored. Returns whether
// the directory exists afterwards.
[[nodiscard]] bool ForceDirectories(std::u16string_view path);
// The same, returning 0 when the directory exists afterwards, else the OS error code of its
// creation, or of its parent's when it failed for want of the parent (an empty name or one holding
// NUL: the invalid-name code).
[[nodiscard]] int MakeDirectories(std::u16string_view path);

// Removes a file; returns 0 or the OS error code.
[[nodiscard]] int RemoveFile(std::u16string_view path) noexcept;

}  // namespace Platform
