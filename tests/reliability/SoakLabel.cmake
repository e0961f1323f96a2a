# Read by CTest after the discovered tests of reliability_soak_tests, whose names it sets here: the
# label "soak" keeps them out of the ordinary test presets and in the soak's own.
if(reliability_soak_tests_TESTS)
  set_tests_properties(${reliability_soak_tests_TESTS} PROPERTIES LABELS "reliability_soak_tests;soak" TIMEOUT 600)
endif()
