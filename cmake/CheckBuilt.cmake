# Run first by `cmake --install`: every built file the installation copies must be there, else the
# install stops before it copies anything, with one line saying which build to run (CMake's own
# error would name only the first missing file, half-way through the copying).
#   VELOMARK_BUILT_FILES   the files, VELOMARK_BUILD_DIR   the build folder they come from
set(missing)
foreach(file IN LISTS VELOMARK_BUILT_FILES)
  if(NOT EXISTS "${file}")
    get_filename_component(name "${file}" NAME)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  # The leading space keeps CMake from breaking the line.
  message(FATAL_ERROR " velomark: ${VELOMARK_BUILD_DIR} lacks ${missing}: run cmake --build ${VELOMARK_BUILD_DIR} --target vxhost (or build it whole), then install again")
endif()
