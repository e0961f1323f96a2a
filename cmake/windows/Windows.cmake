# What the Windows build needs beyond the common project: the header-only and test packages built
# for the target, Wine as the test runner, and the checks on the built images.
include_guard(GLOBAL)

# DLLs carry their plain names (Velomark.dll, VxPluginCore.dll), as a Windows host looks for them.
set(CMAKE_SHARED_LIBRARY_PREFIX "")

# The cross toolchain looks for packages only under the target's root. CLI11 and nlohmann-json are
# header-only, so the build machine's copies serve the target too; they are offered through a folder
# that holds nothing but their headers, so the target never sees the build machine's C library.
set(VELOMARK_CROSS_INCLUDE ${PROJECT_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${VELOMARK_CROSS_INCLUDE})
foreach(header_dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${header_dir})
    message(FATAL_ERROR "/usr/include/${header_dir} is missing: run scripts/setup.sh --windows")
  endif()
  file(CREATE_LINK /usr/include/${header_dir} ${VELOMARK_CROSS_INCLUDE}/${header_dir} SYMBOLIC)
endforeach()

function(velomark_header_only_package package target)
  string(TOLOWER ${package} lower)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${VELOMARK_CROSS_INCLUDE}\")\n"
    "endif()\n")
endfunction()
velomark_header_only_package(CLI11 CLI11::CLI11)
velomark_header_only_package(nlohmann_json nlohmann_json::nlohmann_json)

# GoogleTest and GoogleMock, built for the target from the source Debian ships; find_package(GTest)
# then finds these targets.
if(VELOMARK_BUILD_TESTS)
  set(VELOMARK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree to build for the target")
  if(NOT EXISTS ${VELOMARK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${VELOMARK_GTEST_SOURCE} is missing: run scripts/setup.sh --windows")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VELOMARK_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
    "foreach(t GTest::gtest GTest::gtest_main GTest::gmock GTest::gmock_main)\n"
    "  if(NOT TARGET \${t})\n"
    "    set(GTest_FOUND FALSE)\n"
    "    set(GTest_NOT_FOUND_MESSAGE \"\${t} is not built in this project\")\n"
    "  endif()\n"
    "endforeach()\n")
endif()

# Wine, quiet and self-contained: its own prefix in the build folder, no debug channels, no display,
# no offer to install the .NET or HTML engines. Every ctest run (and the test discovery in it) reads
# this before it starts a test program.
get_filename_component(wine_dir ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
find_program(VELOMARK_WINESERVER wineserver HINTS ${wine_dir} REQUIRED)
set(VELOMARK_WINEPREFIX ${PROJECT_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix the tests run in")
configure_file(${CMAKE_CURRENT_LIST_DIR}/WineEnvironment.cmake.in ${PROJECT_BINARY_DIR}/WineEnvironment.cmake @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
  ${PROJECT_BINARY_DIR}/WineEnvironment.cmake)
