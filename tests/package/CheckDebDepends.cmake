# Checks that a Debian package depends on each of the named packages (any version):
#   cmake -DDEB=file.deb "-DREQUIRED=libstdc++6;python3-pandas" -P CheckDebDepends.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND dpkg-deb --field ${DEB} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --field ${DEB} Depends failed: ${result}")
endif()
# "libc6 (>= 2.35), python3" -> libc6;python3
string(REGEX REPLACE "\\([^)]*\\)" "" names "${depends}")
string(REPLACE "," ";" names "${names}")
list(TRANSFORM names STRIP)
set(missing ${REQUIRED})
list(REMOVE_ITEM missing ${names})
if(missing)
  message(FATAL_ERROR "${DEB} does not depend on ${missing}; Depends: ${depends}")
endif()
message(STATUS "Depends: ${depends}")
