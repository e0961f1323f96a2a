// Import/export decoration for the host SDK runtime library.
#pragma once

#if defined(_WIN32)
#  if defined(VXPLUGINCORE_BUILD)
#    define VXSDK_API __declspec(dllexport)
#  else
#    define VXSDK_API __declspec(dllimport)
#  endif
#else
#  define VXSDK_API __attribute__((visibility("default")))
#endif
