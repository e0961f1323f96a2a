// File paths given as UTF-8 text on the command line or in scenario files.
#pragma once

#include <filesystem>
#include <string>

namespace VxHost {

inline std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace VxHost
