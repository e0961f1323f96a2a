/*
 * Replaces a file's content by writing the whole text to a temporary file in the same folder,
 * flushing it to disk and then moving it over the target's name. Until that move the old file is
 * untouched, and a failure up to then removes the temporary file and throws std::system_error.
 * Windows and POSIX each have their own version of the write, called with the same arguments.
 */
#include "sim/files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#if defined(_WIN32)
#  include <process.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#endif

#include "sim/files/Files.h"

namespace VxHost {

namespace {

// Unique within the folder: the process id and a count, so that two hosts saving beside each
// other never share a temporary file.
std::filesystem::path TemporaryBeside(const std::filesystem::path& file) {
    static std::atomic<unsigned> count{0};
#if defined(_WIN32)
    const long long pid = _getpid();
#else
    const long long pid = getpid();
#endif
    std::filesystem::path name = file.filename();
    // For drive.json, process 4321 and a first save, the name becomes .drive.json.4321-0.tmp. It
    // stays in the target's folder because a rename cannot cross file systems.
    name += Utf8Path("." + std::to_string(pid) + "-" + std::to_string(count++) + ".tmp");
    return file.parent_path() / Utf8Path("." + PathText(name));
}

// Expects errno on POSIX and a GetLastError code on Windows, which is how system_category reads
// the number on each.
[[noreturn]] void Fail(int code, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(code, std::system_category(), what + " " + PathText(path));
}

#if defined(_WIN32)

void WriteAndReplace(const std::filesystem::path& file, const std::filesystem::path& temp, std::string_view text) {
    // CREATE_NEW refuses a name that is already taken, so a failure here deletes nothing: the file
    // there is not ours.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(static_cast<int>(GetLastError()), "cannot create", temp);
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so a longer text goes out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
        if (!WriteFile(h, text.data() + done, chunk, &written, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(h);
            DeleteFileW(temp.c_str());
            Fail(static_cast<int>(code), "cannot write", temp);
        }
        done += written;
    }
    const bool flushed = FlushFileBuffers(h) != 0;
    // Read before CloseHandle, which may overwrite it. The handle must be closed before the delete
    // or move, as it was opened without sharing.
    const DWORD flushCode = GetLastError();
    CloseHandle(h);
    if (!flushed) {
        DeleteFileW(temp.c_str());
        Fail(static_cast<int>(flushCode), "cannot write", temp);
    }
    if (!MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileW(temp.c_str());
        Fail(static_cast<int>(code), "cannot replace", file);
    }
}

#else

// Closes a descriptor once, on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int Close() {
        const int result = ::close(fd);
        // Cleared even when close fails, so that the destructor cannot close a number that may by
        // then belong to another file.
        fd = -1;
        return result;
    }
};

void WriteAndReplace(const std::filesystem::path& file, const std::filesystem::path& temp, std::string_view text) {
    struct stat old {};
    const bool existed = ::stat(file.c_str(), &old) == 0;
    Descriptor out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) Fail(errno, "cannot create", temp);
    // The code arrives by value, so unlink cannot change the errno that is reported.
    auto failRemoving = [&](int code, const std::string& what, const std::filesystem::path& path) {
        ::unlink(temp.c_str());
        Fail(code, what, path);
    };
    // The mask drops the file type and keeps the permission bits: 0100644 gives 0644.
    if (existed && ::fchmod(out.fd, old.st_mode & 07777) != 0) failRemoving(errno, "cannot set the permissions of", temp);
    // A write may take only part of the text, so the loop resumes at done; an interrupted one is
    // repeated from the same place.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failRemoving(errno, "cannot write", temp);
        done += static_cast<std::size_t>(n);
    }
    // Has to come before the rename, or a crash could leave the target's name on incomplete text.
    if (::fsync(out.fd) != 0) failRemoving(errno, "cannot write", temp);
    if (out.Close() != 0) failRemoving(errno, "cannot write", temp);
    if (::rename(temp.c_str(), file.c_str()) != 0) failRemoving(errno, "cannot replace", file);
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // A failure here is not reported, since the new content already stands at the name.
    if (Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; dir.fd >= 0) ::fsync(dir.fd);
}

#endif

}  // namespace

void ReplaceFileContent(const std::filesystem::path& file, std::string_view text) {
    std::error_code ec;
    std::filesystem::path target = file;
    // Renaming onto a link would replace the link itself, so the file it leads to becomes the
    // target. A link that leads nowhere throws.
    if (std::filesystem::is_symlink(file, ec)) {
        target = std::filesystem::canonical(file, ec);
        if (ec) Fail(ec.value(), "cannot follow the link", file);
    }
    WriteAndReplace(target, TemporaryBeside(target), text);
}

}  // namespace VxHost
