# Checks that the plug-in library exports its three routines under the names a host looks them up
# by, and nothing else of its own, from the ELF dynamic symbol table (nm) or the Windows export table
# (objdump):
#   cmake -DLIBRARY=libVelomark.so -DNAMES="program;argument" -DNM=nm -P CheckExports.cmake
#   cmake -DLIBRARY=Velomark.dll -DNAMES="program;argument" -DOBJDUMP=objdump -P CheckExports.cmake
# NAMES is the command that prints the names, one a line (plugin_export_names, from VxPluginEntry.h).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NAMES} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAMES} failed: ${result}")
endif()
string(REGEX MATCHALL "[^\r\n]+" routines "${printed}")
if(NOT routines)
  message(FATAL_ERROR "${NAMES} printed no names")
endif()

if(DEFINED NM)
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${result}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${dump}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  # The C++ standard library's template instances that the compiler makes visible are in an ELF
  # library's dynamic table too; they are not ours.
  set(standard_library_too ON)
else()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${result}")
  endif()
  # The name table lists one "[  n] name" line per exported name.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" table "${dump}")
  # (Brackets would keep a CMake list from splitting, so only the names are kept.)
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\] ([^\n]+)\n" "\\1;" names "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM names "")
  # A DLL exports only what is marked for it: every name must be a routine.
  set(standard_library_too OFF)
endif()

set(found)
set(foreign)
foreach(name IN LISTS names)
  if(name IN_LIST routines)
    list(APPEND found ${name})
  elseif(NOT standard_library_too OR (NOT name MATCHES "^_ZZ?N?K?St" AND NOT name MATCHES "^_ZZ?NK?St"))
    list(APPEND foreign ${name})
  endif()
endforeach()
list(SORT found)
set(expected ${routines})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports the routines\n  ${found}\nexpected\n  ${expected}")
endif()
if(foreign)
  message(FATAL_ERROR "${LIBRARY} exports symbols that are neither its routines nor (in an ELF library) the standard library's:\n  ${foreign}")
endif()
list(LENGTH routines count)
message(STATUS "${LIBRARY} exports its ${count} routines and nothing else of its own")
