// The plug-in's log files: the export folder and a new file's name at each start of logging, the
// header, and the log callback's records. What they hold export/ works out from plain values.
#include <string>
#include <utility>

#include "export/CsvExport.h"
#include "plugin/DrivenInstance.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

void TVelomarkPlugin::CreateExportPath() { MakeExportFolder(ExportFolder(p_KivraApplication->GetDataFolder())); }

std::u16string TVelomarkPlugin::GetCurrentFileNameWithPath(std::u16string& road) {
    std::u16string folder = ExportFolder(p_KivraApplication->GetDataFolder());
    road = DrivenRoadName(*p_KivraApplication);
    return LogFileName(std::move(folder), road, driverProfile.Index, driverProfile.session);
}

void TVelomarkPlugin::OnInstanceLog(double, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info) {
    if (!IsLoggedKind(info.Kind)) return;
    AppendRecord(p_currentFileName, object, p_LogStartT, p_frequency);
    // The run's first record lists it in the metadata file.
    p_logMetadata.RecordWritten();
}

std::u16string TVelomarkPlugin::GetFileHeader() { return FileHeader(); }

}  // namespace VelomarkPluginMain
