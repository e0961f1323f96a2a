// What the run's summary says of a CSV file's metadata file (X.json beside X.csv).
#pragma once

#include <filesystem>
#include <string>

namespace VxHost {

// "metadata: <name>, <n> runs (<m> stopped in order)", "metadata: missing", or
// "metadata: not valid (<why>)".
std::string MetadataNote(const std::filesystem::path& csv);

}  // namespace VxHost
