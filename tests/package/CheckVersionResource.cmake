# Reads a Windows image's version resource back with windres and checks what Explorer shows:
#   cmake -DWINDRES=... -DIMAGE=file.dll -DVERSION=x.y.z -DVENDOR=... -DPRODUCT=... -P CheckVersionResource.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${WINDRES} -i ${IMAGE} -O rc OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} -i ${IMAGE} -O rc failed (${result}): ${error}")
endif()
if(NOT rc MATCHES "VERSIONINFO")
  message(FATAL_ERROR "${IMAGE} holds no version resource")
endif()

string(REPLACE "." ", " numbers "${VERSION}, 0")
get_filename_component(file_name "${IMAGE}" NAME)
set(faults)
foreach(line IN ITEMS
    " FILEVERSION ${numbers}\n"
    " PRODUCTVERSION ${numbers}\n"
    "VALUE \"CompanyName\", \"${VENDOR}\"\n"
    "VALUE \"ProductName\", \"${PRODUCT}\"\n"
    "VALUE \"FileVersion\", \"${VERSION}\"\n"
    "VALUE \"ProductVersion\", \"${VERSION}\"\n"
    "VALUE \"OriginalFilename\", \"${file_name}\"\n")
  string(FIND "${rc}" "${line}" at)
  if(at EQUAL -1)
    string(STRIP "${line}" line)
    list(APPEND faults "${line}")
  endif()
endforeach()
if(NOT rc MATCHES "VALUE \"FileDescription\", \"[^\"]+\"")
  list(APPEND faults "a FileDescription")
endif()
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "${IMAGE}'s version resource lacks\n  ${faults}\nIt reads:\n${rc}")
endif()
message(STATUS "${IMAGE}: version ${VERSION} of ${PRODUCT} by ${VENDOR}")
