// Marks the plug-in's exported routines; everything else in the library stays hidden.
#pragma once

#if defined(_WIN32)
#  define VELOMARK_EXPORT __declspec(dllexport)
#else
#  define VELOMARK_EXPORT __attribute__((visibility("default")))
#endif
