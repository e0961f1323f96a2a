# Checks the plug-in library's dynamic symbol table with nm:
#   cmake -DNM=nm -DLIBRARY=libVelomark.so -P CheckExports.cmake
# The three routines must be there, and every other defined symbol must belong to the C++ standard
# library (template instances the compiler makes visible): nothing else of ours is exported.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${result}")
endif()

set(routines
  _ZN18VelomarkPluginMain10LoadPluginEv
  _ZN18VelomarkPluginMain12UnloadPluginEv
  _ZN18VelomarkPluginMain18RegisterUserPluginERNSt7__cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEES6_S6_)
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(found)
set(foreign)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  if(name IN_LIST routines)
    list(APPEND found ${name})
  elseif(NOT name MATCHES "^_ZZ?N?K?St" AND NOT name MATCHES "^_ZZ?NK?St")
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
  message(FATAL_ERROR "${LIBRARY} exports symbols that are neither its routines nor the standard library's:\n  ${foreign}")
endif()
message(STATUS "${LIBRARY} exports its three routines and nothing else of its own")
