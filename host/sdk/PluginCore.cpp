/*
 * Defines the shared services pointer and the plug-in base's default members.
 */
#include "PluginCore.h"

namespace Vx {

VxPtr<IVxUnknown> ApplicationServices;

TVxPluginClass::TVxPluginClass() = default;
TVxPluginClass::~TVxPluginClass() = default;
// Empty rather than pure, so overriding either hook stays optional.
void TVxPluginClass::AfterConstruction() {}
void TVxPluginClass::BeforeDestruction() {}

}  // namespace Vx
