# Compile settings shared by every target of ours (not by third-party code).
function(velmo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# A GoogleTest executable registered with CTest. On the Windows build CTest
# runs it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
function(velmo_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(WIN32)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  velmo_test_needs(${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# The programs and DLLs that tests run, by target. A test whose program was
# never built must fail as such: CTest only shows a test executable it
# cannot find as "Not Run", and a script handed the path of a missing helper
# could even pass. test_programs_built (velmo_add_test_programs_check) fails
# naming each missing one, and every test requires it
# (velmo_tests_require_programs).
function(velmo_test_needs)
  foreach(target IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY VELMO_TEST_TARGETS ${target})
  endforeach()
endfunction()

# Makes the tests named, or without names every test of the calling
# directory so far, require the check.
function(velmo_tests_require_programs)
  set(tests ${ARGN})
  if(NOT tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
  endif()
  foreach(test IN LISTS tests)
    get_test_property(${test} FIXTURES_REQUIRED fixtures)
    if(NOT fixtures)
      set(fixtures "")
    endif()
    list(APPEND fixtures test_programs)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endforeach()
endfunction()

# The check itself, once every directory of tests has named its programs;
# and velmo_test_programs, the target that builds them all (what the test
# presets need, and no more).
function(velmo_add_test_programs_check label)
  get_property(targets GLOBAL PROPERTY VELMO_TEST_TARGETS)
  list(REMOVE_DUPLICATES targets)
  add_custom_target(velmo_test_programs)
  add_dependencies(velmo_test_programs ${targets})
  set(programs "")
  foreach(target IN LISTS targets)
    list(APPEND programs "$<TARGET_FILE:${target}>")
  endforeach()
  set(list_file ${CMAKE_BINARY_DIR}/test-programs.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "$<JOIN:${programs},\n>\n")
  add_test(NAME test_programs_built
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -P ${PROJECT_SOURCE_DIR}/cmake/check_test_programs.cmake)
  set_tests_properties(test_programs_built PROPERTIES FIXTURES_SETUP test_programs LABELS ${label})
endfunction()
