// The CSV export: what export/ defines of the plug-in class and what it offers besides.
//
// Of TVelomarkPlugin (declared with the class in plugin/VelomarkPluginMain.h, in the groups headed
// by these files):
//   export/ExportPath.cpp   CreateExportPath, GetCurrentFileNameWithPath: at a start of logging, the
//                           export folder and the new log file's name
//   export/InstanceLog.cpp  OnInstanceLog, the log callback that appends one record per reported car
//                           instance; GetFileHeader, the header line of a new file
// Besides them:
//   export/CsvColumns.h     the names of the columns and of the lights
//   export/NumberText.h     the locale-independent number texts of a record
//   export/ExportPath.h     what a start of logging learnt about the export folder, for its records
#pragma once

#include "export/CsvColumns.h"
#include "export/ExportPath.h"
#include "export/NumberText.h"
#include "plugin/VelomarkPluginMain.h"
