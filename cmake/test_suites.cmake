# Registers a GoogleTest program's tests with ctest one suite to a process.
# A process of the sanitizer build takes about a tenth of a second to start
# and to check for leaks at its end; hundreds of one-test processes made that
# a third of the sanitizer stage. Tests of one suite share their fixtures and
# their helpers, and the test support resets the interruption state between
# tests, so a suite runs well in one process. The stress runs stay one to a
# process, with the label "stress".
#
#   wfy_test_suites(<target> [PREFIX <text>] [STRESS_LOCK <name>] STRESS <Suite.Test>... LONG <Suite>...)
#
# With STRESS_LOCK the stress runs take turns (ctest's RESOURCE_LOCK).
#
# The program is listed after each build (--gtest_list_tests), as
# gtest_discover_tests does. Suites in LONG and the stress runs get a higher
# COST: ctest starts them first, so that none is left running alone at the
# end of a stage.
function(wfy_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;STRESS_LOCK" "STRESS;LONG" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(REPLACE ";" "," stress "${ARG_STRESS}")
  string(REPLACE ";" "," long "${ARG_LONG}")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${list_file}
                             -DPREFIX=${ARG_PREFIX} -DSTRESS=${stress} -DLONG=${long}
                             -DSTRESS_LOCK=${ARG_STRESS_LOCK}
                             -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
                             -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake
                     BYPRODUCTS ${list_file}
                     VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${list_file})
endfunction()
