// What the run's summary says of a CSV file's metadata file (X.json beside X.csv), read the way the
// plug-in reads it to add a run: never through a link, only a regular file it may write, and not one
// over the size the plug-in leaves alone.
#pragma once

#include <filesystem>
#include <string>

namespace VxHost {

// "metadata: <name>, <n> runs (<m> stopped in order)", "metadata: missing", or
// "metadata: not valid (<why>)"; with "; no run of this drive is listed" added when no run in it
// started at or after driveBeganUtc (yyyy-mm-ddThh:mm:ss.ffffffZ, see UtcTextNow), as when the plug-in
// could not add its run.
std::string MetadataNote(const std::filesystem::path& csv, const std::string& driveBeganUtc);

// The system clock now in the metadata's UTC form.
std::string UtcTextNow();

}  // namespace VxHost
