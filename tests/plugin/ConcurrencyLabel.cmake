# Read by CTest after the discovered tests of the threaded test programs, whose names it sets here.
foreach(program logging_concurrency_tests logging_library_concurrency_tests)
  if(${program}_TESTS)
    set_tests_properties(${${program}_TESTS} PROPERTIES LABELS "${program};concurrency")
  endif()
endforeach()
