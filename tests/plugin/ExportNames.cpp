// Prints the names a host looks the plug-in's routines up by, one a line, for the library whose base
// name (Velomark) is the argument: the names CheckExports.cmake holds the built library's exports to.
#include <cstdio>
#include <string>
#include <string_view>

#include "VxPluginEntry.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: plugin_export_names LIBRARY-BASE-NAME\n", stderr);
        return 2;
    }
    const std::string unit = Vx::PluginMainUnit(argv[1]);
    for (std::string_view routine : Vx::PluginRoutines) std::printf("%s\n", Vx::PluginEntrySymbol(unit, routine).c_str());
    return 0;
}
