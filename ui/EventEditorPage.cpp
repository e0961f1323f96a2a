// The plug-in's handlers of the scenario-event editor.
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: the bodies below arrive with the Log page.
void TVelomarkPlugin::EventEditorShow(Vx::IVxEvent*, Widgets::TPageControl*) {}
void TVelomarkPlugin::EventEditorClose(Widgets::TForm*) {}

}  // namespace VelomarkPluginMain
