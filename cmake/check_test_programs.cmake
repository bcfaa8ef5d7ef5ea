# Fails when a program or DLL that a test runs is missing from the build
# tree (see velmo_test_needs in VelmoTargets.cmake).
#
#   cmake -DLIST=FILE -P check_test_programs.cmake
file(STRINGS "${LIST}" programs)
set(missing "")
foreach(program IN LISTS programs)
  if(NOT EXISTS "${program}")
    string(APPEND missing "\n  ${program}")
  endif()
endforeach()
list(LENGTH programs count)
if(missing)
  message(FATAL_ERROR "never built, so the tests that run them cannot pass:${missing}")
endif()
message(STATUS "all ${count} programs the tests run are built")
