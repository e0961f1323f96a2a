#include "platform/FileSystem.h"

#include <ios>
#include <system_error>

#include "platform/OsErrors.h"
#include "platform/Utf.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif

namespace Platform {

using namespace OsError;

namespace {

#if defined(_WIN32)
bool IsSeparator(char16_t c) noexcept { return c == u'\\' || c == u'/'; }
#else
bool IsSeparator(char16_t c) noexcept { return c == u'/'; }
#endif

bool HoldsNul(std::u16string_view path) noexcept { return path.find(u'\0') != std::u16string_view::npos; }

// The kind of a path, or the OS error code when the system cannot tell.
[[nodiscard]] int Kind(std::u16string_view path, PathKind& kind) {
    if (HoldsNul(path)) {
        kind = PathKind::Missing;
        return 0;
    }
    return CurrentFileCalls().stat(ToNativePath(path), kind);
}

}  // namespace

NativePath ToNativePath(std::u16string_view path) {
#if defined(_WIN32)
    NativePath native(path.begin(), path.end());
    // Below the limit of the shortest Win32 path (a directory's, 248 with room for an 8.3 name) the
    // path goes as it is; a longer one only works in the extended-length form, which takes an
    // absolute path with backslashes and no "." or ".." (GetFullPathNameW makes it one).
    constexpr std::size_t ShortPathLimit = MAX_PATH - 12;
    if (native.size() < ShortPathLimit || native.starts_with(LR"(\\?\)") || HoldsNul(path)) return native;
    std::wstring full(native.size() + 1, L'\0');
    DWORD n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {  // a relative path grew by the current folder
        full.resize(n);
        n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size()) return native;  // the OS's own error will come with the call
    full.resize(n);
    if (full.starts_with(LR"(\\.\)")) return full;  // a device name needs no other form
    if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share\...
    return LR"(\\?\)" + full;
#else
    return ToUtf8(path);
#endif
}

void ThrowIoFailure(int code, std::string_view operation, std::u16string_view path) {
    std::string what(operation);
    what += " \"";
    what += ToUtf8(path);
    what += '"';
    throw std::ios_base::failure(what, std::error_code(code, std::system_category()));
}

bool FileExists(std::u16string_view path) { return !HoldsNul(path) && FileExists(ToNativePath(path)); }

bool FileExists(const NativePath& path) { return IsFile(FileKind(path)); }

PathKind FileKind(const NativePath& path) {
    PathKind kind{};
    if (path.find(NativePath::value_type{}) != NativePath::npos) return PathKind::Missing;
    if (const int error = CurrentFileCalls().stat(path, kind)) {
#if defined(_WIN32)
        ThrowIoFailure(error, "test existence of", std::u16string(path.begin(), path.end()));
#else
        ThrowIoFailure(error, "test existence of", FromUtf8(path));
#endif
    }
    return kind;
}

bool DirectoryExists(std::u16string_view path) {
    PathKind kind{};
    return Kind(path, kind) == 0 && kind == PathKind::Directory;
}

int MakeDirectories(std::u16string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    if (path.empty() || HoldsNul(path)) return InvalidName;
    if (DirectoryExists(path)) return 0;
    std::size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    // A parent that cannot be made (a network root, say) may still exist; the directory's own
    // creation gives the answer.
    const std::u16string_view parent = path.substr(0, cut);
    const int parentError = cut > 0 ? MakeDirectories(parent) : 0;
    const int error = CurrentFileCalls().mkdir(ToNativePath(path));
    if (error == 0 || (error == AlreadyExists && DirectoryExists(path))) return 0;
    // "Missing" for a parent that could not be made: the parent's own reason says why.
    return error == PathNotFound && parentError != 0 && !DirectoryExists(parent) ? parentError : error;
}

bool ForceDirectories(std::u16string_view path) { return MakeDirectories(path) == 0; }

int RemoveFile(std::u16string_view path) noexcept {
    if (HoldsNul(path)) return InvalidName;
    try {
        return CurrentFileCalls().unlink(ToNativePath(path));
    } catch (...) {  // only the path's conversion can fail, for want of memory
        return OutOfMemory;
    }
}

}  // namespace Platform
