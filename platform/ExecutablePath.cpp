#include "platform/ExecutablePath.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#  include <vector>
#  include "platform/Utf.h"
#else
#  include <unistd.h>
#  include <vector>
#endif

namespace Platform {

std::string ExecutableDirectory() {
#if defined(_WIN32)
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::u16string path(reinterpret_cast<const char16_t*>(buffer.data()), n);
    std::string utf8 = ToUtf8(path);
    auto cut = utf8.find_last_of("\\/");
#else
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    std::string utf8 = n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string(".");
    auto cut = utf8.find_last_of('/');
#endif
    return cut == std::string::npos ? std::string(".") : utf8.substr(0, cut);
}

}  // namespace Platform
