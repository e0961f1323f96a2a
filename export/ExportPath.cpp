// The export folder and the names of new log files.
#include <stdexcept>

#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: the bodies below arrive with the CSV export.
void TVelomarkPlugin::CreateExportPath() { throw std::logic_error("UNFINISHED: CreateExportPath"); }
std::u16string TVelomarkPlugin::GetCurrentFileNameWithPath() { throw std::logic_error("UNFINISHED: GetCurrentFileNameWithPath"); }

}  // namespace VelomarkPluginMain
