// File paths given as UTF-8 text on the command line or in scenario files.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileSystem.h"

namespace VxHost {

inline std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path in the form the system takes it as the plug-in does: on Windows a long one in the
// extended-length form (\\?\...), without which a folder past 260 characters cannot be read.
inline std::filesystem::path SystemPath(const std::filesystem::path& path) {
#if defined(_WIN32)
    return std::filesystem::path(Platform::ToNativePath(path.u16string()));
#else
    return path;
#endif
}

// The system's words for an OS error code, without the full stop and line break Windows ends them with.
inline std::string SystemReason(int error) {
    std::string text = std::system_category().message(error);
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The path as a person gave it: a path of SystemPath without the extended-length prefix.
inline std::string ShownPathText(const std::filesystem::path& path) {
    std::string text = PathText(path);
#if defined(_WIN32)
    if (text.starts_with(R"(\\?\UNC\)")) return R"(\\)" + text.substr(8);
    if (text.starts_with(R"(\\?\)")) return text.substr(4);
#endif
    return text;
}

}  // namespace VxHost
