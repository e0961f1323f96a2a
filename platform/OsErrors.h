// OS error codes by one name on either system: the ones the platform's file code reports for
// failures it finds itself, then some that only the OS gives.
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
inline constexpr int NoProgress = ERROR_WRITE_FAULT;  // a write that stopped short and gave no reason
inline constexpr int NameTaken = ERROR_FILE_EXISTS;   // an exclusive creation found the name taken
inline constexpr int FileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int NotRegularFile = ERROR_NOT_SUPPORTED;
inline constexpr int LockHeld = ERROR_LOCK_VIOLATION;
// Only the OS's own.
inline constexpr int DiskFull = ERROR_DISK_FULL;
inline constexpr int AccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int IoError = ERROR_WRITE_FAULT;
inline constexpr int NoLocks = ERROR_NOT_SUPPORTED;  // the file system has no locks
#else
inline constexpr int AlreadyExists = EEXIST;
inline constexpr int PathNotFound = ENOENT;
inline constexpr int InvalidName = EINVAL;
inline constexpr int OutOfMemory = ENOMEM;
inline constexpr int NotOpen = EBADF;
inline constexpr int NoProgress = EIO;
inline constexpr int NameTaken = EEXIST;
inline constexpr int FileNotFound = ENOENT;
inline constexpr int NotRegularFile = ENXIO;  // what opening a FIFO without reader or a socket gives
inline constexpr int LockHeld = EWOULDBLOCK;
// Only the OS's own.
inline constexpr int DiskFull = ENOSPC;
inline constexpr int AccessDenied = EACCES;
inline constexpr int IoError = EIO;
inline constexpr int NoLocks = ENOLCK;
#endif

}  // namespace Platform::OsError
