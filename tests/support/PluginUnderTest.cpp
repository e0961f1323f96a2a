/*
 * Shares one library object among all callers in the test process.
 */
#include "tests/support/PluginUnderTest.h"

#include <gtest/gtest.h>

namespace TestHost {

std::string PluginLibraryPath() { return VELOMARK_PLUGIN_PATH; }

VxHost::PluginLibrary& OpenPluginUnderTest() {
    static VxHost::PluginLibrary library;
    static std::string error;
    // Being static, this opens the library on the first call only.
    static bool opened = library.Open(PluginLibraryPath(), error);
    // Checked on each call, so after a failed open every test that asks for the library fails with
    // the same error.
    EXPECT_TRUE(opened) << error;
    return library;
}

}  // namespace TestHost
