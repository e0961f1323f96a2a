# Checks that the generated example drives in the tree are what their make scripts write today:
#   cmake -DROOT=dir -DWORK=scratch-dir -P CheckExampleDrives.cmake
# The scripts run on a copy whose drives are deleted first, so a drive a script no longer writes, or
# writes otherwise, fails here instead of leaving the committed file to drift from its script.
cmake_minimum_required(VERSION 3.25)

find_program(BASH bash REQUIRED)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${ROOT}/examples/traffic.sh ${ROOT}/examples/heavy-traffic ${ROOT}/examples/soak DESTINATION ${WORK})
file(GLOB stale ${WORK}/*/*.json)
file(REMOVE ${stale})

foreach(run IN ITEMS "heavy-traffic/make_heavy_traffic.sh" "heavy-traffic/make_heavy_traffic.sh;--no-log"
                     "soak/make_soak_drive.sh")
  list(POP_FRONT run script)
  execute_process(COMMAND ${BASH} ${WORK}/${script} ${run} RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "${script} ${run} failed: ${failed}")
  endif()
endforeach()

file(GLOB committed RELATIVE ${ROOT}/examples ${ROOT}/examples/heavy-traffic/*.json ${ROOT}/examples/soak/*.json)
set(differ)
foreach(drive IN LISTS committed)
  if(NOT EXISTS ${WORK}/${drive})
    list(APPEND differ "${drive} (not written)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ROOT}/examples/${drive} ${WORK}/${drive}
                  RESULT_VARIABLE different)
  if(different)
    list(APPEND differ ${drive})
  endif()
endforeach()
if(differ)
  list(JOIN differ "\n  " shown)
  message(FATAL_ERROR "committed drives that their script does not write so (run it and commit):\n  ${shown}")
endif()
list(LENGTH committed count)
message(STATUS "${count} generated drives as their scripts write them")
