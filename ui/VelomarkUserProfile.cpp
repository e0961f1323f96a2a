#include "ui/VelomarkUserProfile.h"

#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: arrives with the session dialog.
bool TVelomarkPlugin::EditUserProfile() { return false; }

}  // namespace VelomarkPluginMain
