// Loading a shared library by file name and finding its symbols.
#pragma once

#include <string>

namespace Platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& o) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& o) noexcept;
    ~DynamicLibrary();

    // Loads the library at path (UTF-8). Returns false and fills error with the loader's reason.
    [[nodiscard]] bool Load(const std::string& path, std::string& error);
    // The address of a symbol, or null with the loader's reason in error.
    [[nodiscard]] void* Find(const std::string& symbol, std::string& error) const;
    void Unload() noexcept;
    bool IsLoaded() const noexcept { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

}  // namespace Platform
