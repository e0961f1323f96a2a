// Whether a standard stream goes to a terminal, for output meant only for a person watching.
#pragma once

#include <cstdio>

namespace Platform {

bool IsTerminal(std::FILE* stream) noexcept;

}  // namespace Platform
