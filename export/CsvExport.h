// The CSV export: what export/ offers besides its members of TVelomarkPlugin. Which file defines
// which member, and the per-process state they keep, the class's map in plugin/VelomarkPluginMain.h
// says.
//   export/CsvColumns.h     the names of the columns and of the lights
//   export/NumberText.h     the locale-independent number texts of a record
//   export/ExportPath.h     what a start of logging learnt about the export folder, for its records
#pragma once

#include "export/CsvColumns.h"
#include "export/ExportPath.h"
#include "export/NumberText.h"
#include "plugin/VelomarkPluginMain.h"
