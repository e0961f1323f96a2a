# Checks that every quoted include names its header the one way the project writes it:
#   cmake -DROOT=dir -DGENERATED=dir/build/generated -P CheckIncludes.cmake
# A header of the tree by its path from ROOT ("tests/support/ScratchFolder.h"); the host SDK's as it
# publishes them, from host/sdk/ ("VxInterfaces.h"), the window library's from host/ ("widgets/Forms.h");
# a header the build generates by its name in GENERATED. The compiler finds a bare name in the including
# file's own folder whatever the include folders are, so only this check keeps such a name out. The
# two libraries' headers include nothing but their own, so that a plug-in needs only their folders.
cmake_minimum_required(VERSION 3.25)

set(sources)
foreach(folder IN ITEMS bench export host platform plugin sim tests ui)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()

set(wrong)
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} includes REGEX "^#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    if(name MATCHES "^widgets/")
      set(found host/${name})
    elseif(name MATCHES "/")
      set(found ${name})
      if(name MATCHES "^host/")
        set(found)
      endif()
    elseif(EXISTS ${ROOT}/host/sdk/${name})
      set(found host/sdk/${name})
    elseif(EXISTS ${GENERATED}/${name})
      set(found generated)
    else()
      set(found)
    endif()
    if(NOT found OR (NOT found STREQUAL "generated" AND NOT EXISTS ${ROOT}/${found}))
      list(APPEND wrong "${source}: \"${name}\"")
    elseif(source MATCHES "^host/(sdk|widgets)/.*\\.h$" AND NOT found MATCHES "^host/")
      list(APPEND wrong "${source}: \"${name}\" (a header of the SDK libraries reaches outside them)")
    elseif(source MATCHES "^host/sdk/.*\\.h$" AND NOT found MATCHES "^host/sdk/")
      list(APPEND wrong "${source}: \"${name}\" (a header of the SDK reaches outside it)")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " wrong)
  message(FATAL_ERROR "Includes not by the path from the project root, nor as the SDK libraries publish "
                      "their headers (\"VxInterfaces.h\", \"widgets/Forms.h\"):\n  ${wrong}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources include project headers by their path from the project root")
