#include "platform/DynamicLibrary.h"

#include <utility>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include "platform/Utf.h"
#else
#  include <dlfcn.h>
#endif

namespace Platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& o) noexcept {
    if (this != &o) {
        Unload();
        handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { Unload(); }

#if defined(_WIN32)

namespace {
// The system's reason, in UTF-8 like every other message of the program.
std::string LastErrorText() {
    DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n))
                         : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::wstring Widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}
}  // namespace

bool DynamicLibrary::Load(const std::string& path, std::string& error) {
    Unload();
    handle_ = reinterpret_cast<void*>(LoadLibraryW(Widen(path).c_str()));
    if (!handle_) error = LastErrorText();
    return handle_ != nullptr;
}

void* DynamicLibrary::Find(const std::string& symbol, std::string& error) const {
    FARPROC p = GetProcAddress(static_cast<HMODULE>(handle_), symbol.c_str());
    if (!p) error = LastErrorText();
    return reinterpret_cast<void*>(p);
}

void DynamicLibrary::Unload() noexcept {
    if (handle_) FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)));
}

#else

bool DynamicLibrary::Load(const std::string& path, std::string& error) {
    Unload();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        error = reason ? reason : "unknown loader error";
    }
    return handle_ != nullptr;
}

void* DynamicLibrary::Find(const std::string& symbol, std::string& error) const {
    dlerror();
    void* p = dlsym(handle_, symbol.c_str());
    if (!p) {
        const char* reason = dlerror();
        error = reason ? reason : "symbol is null";
    }
    return p;
}

void DynamicLibrary::Unload() noexcept {
    if (handle_) dlclose(std::exchange(handle_, nullptr));
}

#endif

}  // namespace Platform
