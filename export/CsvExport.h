// The CSV export, called with plain values: the file's header and one record per reported car
// instance. What else export/ offers:
//   export/CsvColumns.h     the names of the columns and of the lights
//   export/NumberText.h     the locale-independent number texts of a record
//   export/ExportPath.h     the export folder, the names of new log files, and what a start of
//                           logging learnt about the folder, for its records
//   export/LogMetadata.h    the metadata file beside each log file
// Besides, export/InstanceLog.cpp keeps one text file object that the records borrow in turn
// (ReusedFile), so that a record allocates nothing for its buffer or name.
#pragma once

#include <cstdint>
#include <string>

#include "VxInterfaces.h"
#include "export/CsvColumns.h"
#include "export/ExportPath.h"
#include "export/NumberText.h"

namespace VelomarkPluginMain {

// The kinds of instance that are logged: the set holding kind 0 alone.
constexpr bool IsLoggedKind(std::uint8_t kind) noexcept { return kind == 0; }

// The file's first line without its line break: every column name followed by ",".
std::u16string FileHeader();

// Appends one record for the reported object to the log file, the header first when the file is
// new or empty; a record whose object is no car instance is an empty line. Time is the counter's
// seconds since logStart. Raises what the export folder (LastExportFolder), the file or the host
// raised, and then nothing of the record is in the file, nor the file when this call created it.
void AppendRecord(const std::u16string& fileName, Vx::IVxObject* object, std::int64_t logStart, std::int64_t frequency);

}  // namespace VelomarkPluginMain
