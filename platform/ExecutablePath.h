// Where the running program's file lies.
#pragma once

#include <string>

namespace Platform {

// The folder of the running executable (UTF-8), without a final separator.
std::string ExecutableDirectory();

}  // namespace Platform
