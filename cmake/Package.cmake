# The packages CPack makes of the installed tree (cmake/Install.cmake): on Linux a Debian package,
# velomark_<version>_<arch>.deb; on Windows a zip, Velomark-<version>-win64.zip, whose one top
# folder holds what a user needs. Both land in the build folder's package/.
include_guard(GLOBAL)

set(CPACK_PACKAGE_NAME velomark)
set(CPACK_PACKAGE_VENDOR "${VELOMARK_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telemetry-logging plug-in for a driving simulator, with its reference host")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(VELOMARK_ZIP_NAME "Velomark-${PROJECT_VERSION}-win64")
  set(CPACK_PACKAGE_FILE_NAME ${VELOMARK_ZIP_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VELOMARK_DEB_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(VELOMARK_DEB_FILE velomark_${PROJECT_VERSION}_${VELOMARK_DEB_ARCHITECTURE}.deb)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELOMARK_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_FILE_NAME ${VELOMARK_DEB_FILE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELOMARK_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Below the summary line, which CPack puts first.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Velomark is a plug-in library that records the state of simulated car\n"
      "instances into CSV files, one line per reported instance, started and\n"
      "stopped by waypoint commands or scenario events. The package holds the\n"
      "plug-in, the host SDK runtime and window libraries it is built against,\n"
      "the reference host vxhost that loads it and runs scripted drives, example\n"
      "drives, and velomark-log, a tool that checks, plots and converts the log\n"
      "files.")
  # The C++ runtime from the libraries the programs link (dpkg-shlibdeps); the log tool's Python
  # packages from the tool's one list of them (tools/velomark_log/dependencies.py).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  foreach(field IN ITEMS depends recommends)
    string(TOUPPER ${field} name)
    execute_process(COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/velomark_log/dependencies.py ${field}
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_${name} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/velomark_log/dependencies.py)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
