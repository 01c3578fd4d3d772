# The Windows build (mingw-w64): a static console program, and the unit tests
# built with GoogleTest from Debian's sources, run under wine.
target_compile_definitions(wordferry PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# The wide command line is split by the system's own rules (shell32).
target_link_libraries(wordferry PUBLIC shell32)
# No DLL of the compiler's beside the program: everything static.
target_link_options(wfy PRIVATE -static)

if(WFY_TESTS)
  enable_testing()
  set(WFY_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${WFY_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Unit tests of everything; the POSIX host's own tests stay in the native
  # build, and the end-to-end tests run wfy.exe from there (see
  # cmake/wine_e2e_tests.cmake).
  file(GLOB_RECURSE WFY_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/*_test.cc ${CMAKE_SOURCE_DIR}/tests/support/*.cc)
  foreach(_name IN ITEMS real_file_system_test posix_write_test)
    list(REMOVE_ITEM WFY_WINDOWS_TEST_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/${_name}.cc)
  endforeach()
  # Another process that holds the log writers' lock, for the lock's tests
  # (the unit tests find it beside them; so do the end-to-end tests, beside
  # wfy.exe).
  add_executable(wfy_hold_log_lock ${CMAKE_SOURCE_DIR}/tests/tools/windows_hold_log_lock.cc)
  target_link_libraries(wfy_hold_log_lock PRIVATE wordferry)
  target_link_options(wfy_hold_log_lock PRIVATE -static)
  add_executable(wfy_tests ${WFY_WINDOWS_TEST_SOURCES})
  add_dependencies(wfy_tests wfy_hold_log_lock)
  target_include_directories(wfy_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(wfy_tests PRIVATE wordferry gtest gtest_main)
  # GCC 12 warns of std::string copies it inlines into the test bodies
  # (-Wrestrict false alarms); the same tests build quietly with the host's g++.
  target_compile_options(wfy_tests PRIVATE -Wall -Wextra -Wno-restrict)
  target_link_options(wfy_tests PRIVATE -static)
  # One wine process for the whole program: starting one per test case
  # would cost more than the tests themselves.
  add_test(NAME WindowsUnitTests COMMAND wfy_tests)
endif()
