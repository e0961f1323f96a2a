# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread model, which
# std::thread and std::mutex need), run under Wine on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELOMARK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELOMARK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELOMARK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELOMARK_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${VELOMARK_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for the Windows target")

# Libraries and headers come from the target's root only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELOMARK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler runtime (libgcc, libstdc++, winpthread) goes into every executable and DLL, so only
# our own DLLs and the system's have to sit beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs and the end-to-end drives run through Wine's loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
