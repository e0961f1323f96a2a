# Checks a built Windows image with objdump -p:
#   cmake -DOBJDUMP=... -DIMAGE=file.dll -DOWN_DLLS=a.dll,b.dll [-DEXPORTS="sym;sym"] [-DNO_DEBUG_SECTIONS=ON]
#         -P CheckImage.cmake
# Every DLL the image imports must be one of ours or one that Windows itself provides, so nothing of
# the compiler's runtime has to be shipped beside it. With EXPORTS, the image's export table must
# hold exactly those names.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed: ${result}")
endif()

set(system_dlls kernel32.dll msvcrt.dll ucrtbase.dll user32.dll advapi32.dll shell32.dll ole32.dll ws2_32.dll)
string(TOLOWER "${OWN_DLLS}" own)
string(REPLACE "," ";" own "${own}")
string(REGEX MATCHALL "DLL Name: [^\r\n]+" import_lines "${dump}")
set(imports)
set(foreign)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports ${dll})
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST own AND NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "${IMAGE}: objdump shows no imported DLL at all; cannot read its import table")
endif()
if(foreign)
  message(FATAL_ERROR "${IMAGE} needs DLLs that are neither ours nor the system's: ${foreign}")
endif()
message(STATUS "${IMAGE} imports ${imports}")

if(DEFINED EXPORTS)
  # The name table lists one "[  n] name" line per exported name.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" table "${dump}")
  # (Brackets would keep a CMake list from splitting, so only the names are kept.)
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\] ([^\n]+)\n" "\\1;" names "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM names "")
  list(SORT names)
  set(expected ${EXPORTS})
  list(SORT expected)
  if(NOT names STREQUAL expected)
    message(FATAL_ERROR "${IMAGE} exports\n  ${names}\nexpected exactly\n  ${expected}")
  endif()
  message(STATUS "${IMAGE} exports exactly ${names}")
endif()

# With NO_DEBUG_SECTIONS, the image must hold no debug information (a build to ship).
if(NO_DEBUG_SECTIONS)
  execute_process(COMMAND ${OBJDUMP} -h ${IMAGE} OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -h ${IMAGE} failed: ${result}")
  endif()
  string(REGEX MATCHALL "[ \t]\\.debug[_a-z]*" debug "${sections}")
  if(debug)
    message(FATAL_ERROR "${IMAGE} holds debug sections:${debug}")
  endif()
  message(STATUS "${IMAGE} holds no debug sections")
endif()
