// The log callback: one CSV record per reported car instance.
#include <stdexcept>

#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: the bodies below arrive with the CSV export.
void TVelomarkPlugin::OnInstanceLog(double, Vx::IVxObject*, const Vx::TLogInstanceIdInformation&) {
    throw std::logic_error("UNFINISHED: OnInstanceLog");
}
std::u16string TVelomarkPlugin::GetFileHeader() { throw std::logic_error("UNFINISHED: GetFileHeader"); }

}  // namespace VelomarkPluginMain
