# Read by CTest after the discovered tests of logging_concurrency_tests, whose names it sets here.
if(logging_concurrency_tests_TESTS)
  set_tests_properties(${logging_concurrency_tests_TESTS} PROPERTIES LABELS "logging_concurrency_tests;concurrency")
endif()
