# The Windows build (mingw-w64): a static console program, and the unit tests
# built with GoogleTest from Debian's sources, run under wine.
# No DLL of the compiler's beside the program: everything static.
target_link_options(wfy PRIVATE -static)

if(WFY_TESTS)
  set(WFY_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${WFY_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's headers are not ours: no warnings of ours in them. It is
  # built like the tests' own code.
  foreach(_gtest IN ITEMS gtest gtest_main)
    get_target_property(_gtest_includes ${_gtest} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${_gtest} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_gtest_includes}")
    target_compile_options(${_gtest} PRIVATE ${WFY_TEST_OPTIMISATION})
  endforeach()

  # GCC 12 warns of std::string copies it inlines into the test bodies
  # (-Wrestrict false alarms); the same tests build quietly with the host's g++.
  target_compile_options(wfy_tests PRIVATE -Wno-restrict)
  target_link_options(wfy_tests PRIVATE -static)
  # One wine process for the whole program: starting one per test case
  # would cost more than the tests themselves. The end-to-end tests run
  # wfy.exe from the native build (cmake/wine_e2e_tests.cmake).
  add_test(NAME WindowsUnitTests COMMAND wfy_tests)
endif()
