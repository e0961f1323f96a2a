// Replacing a file's content so that, whatever happens on the way (a full disk, a killed process,
// a lost power supply), the file holds either its old content or the whole new one.
#pragma once

#include <filesystem>
#include <string_view>

namespace VxHost {

// Writes text into a new temporary file beside file, flushes it to the disk, then renames it over
// file (the rename replaces the old file in one step). The file keeps its permissions. On failure
// the temporary file is removed, file is left as it was, and std::system_error says what failed.
// A link is followed: its target gets the new content.
void ReplaceFileContent(const std::filesystem::path& file, std::string_view text);

}  // namespace VxHost
