# Checks that a field of a Debian package (Depends unless FIELD says another) names each of the
# named packages (any version):
#   cmake -DDEB=file.deb [-DFIELD=Recommends] "-DREQUIRED=libstdc++6;python3-pandas" -P CheckDebDepends.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FIELD)
  set(FIELD Depends)
endif()
execute_process(COMMAND dpkg-deb --field ${DEB} ${FIELD} OUTPUT_VARIABLE depends RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --field ${DEB} ${FIELD} failed: ${result}")
endif()
# "libc6 (>= 2.35), python3" -> libc6;python3
string(REGEX REPLACE "\\([^)]*\\)" "" names "${depends}")
string(REPLACE "," ";" names "${names}")
list(TRANSFORM names STRIP)
set(missing ${REQUIRED})
list(REMOVE_ITEM missing ${names})
if(missing)
  message(FATAL_ERROR "${DEB}'s ${FIELD} do not name ${missing}; ${FIELD}: ${depends}")
endif()
message(STATUS "${FIELD}: ${depends}")
