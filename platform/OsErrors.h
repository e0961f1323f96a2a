// The OS error codes the platform's file code reports for failures it finds itself.
#pragma once

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#endif

namespace Platform::OsError {

#if defined(_WIN32)
inline constexpr int AlreadyExists = ERROR_ALREADY_EXISTS;
inline constexpr int PathNotFound = ERROR_PATH_NOT_FOUND;  // a folder on the way is missing
inline constexpr int InvalidName = ERROR_INVALID_NAME;
inline constexpr int OutOfMemory = ERROR_NOT_ENOUGH_MEMORY;
inline constexpr int NotOpen = ERROR_INVALID_HANDLE;
inline constexpr int NoProgress = ERROR_WRITE_FAULT;  // a write that took nothing and gave no reason
#else
inline constexpr int AlreadyExists = EEXIST;
inline constexpr int PathNotFound = ENOENT;
inline constexpr int InvalidName = EINVAL;
inline constexpr int OutOfMemory = ENOMEM;
inline constexpr int NotOpen = EBADF;
inline constexpr int NoProgress = EIO;
#endif

}  // namespace Platform::OsError
