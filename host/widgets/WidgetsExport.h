// Import/export decoration for the window library, which the host and every plug-in share.
#pragma once

#if defined(_WIN32)
#  if defined(VXWIDGETS_BUILD)
#    define VXWIDGETS_API __declspec(dllexport)
#  else
#    define VXWIDGETS_API __declspec(dllimport)
#  endif
#else
#  define VXWIDGETS_API __attribute__((visibility("default")))
#endif
