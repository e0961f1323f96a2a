// The built plug-in library, loaded by file name as a host loads it.
#pragma once

#include <string>

#include "sim/services/PluginLibrary.h"

namespace TestHost {

// Path of the plug-in library built with these tests.
std::string PluginLibraryPath();

// Opens the built plug-in; fails the calling test when it cannot.
VxHost::PluginLibrary& OpenPluginUnderTest();

}  // namespace TestHost
