# The end-to-end tests once more, on the Windows program under wine: this
# native test program starts WFY_WINDOWS_PROGRAM with wine64 in a private wine
# prefix (WFY_WINEPREFIX, made by scripts/test); WFY_DRIVE_C gives each run's
# drive C: the folder a test lays out. The screen tests need a POSIX terminal
# and stay native.
find_program(WFY_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(WFY_WINE64 NAMES wine64)
if(NOT WFY_WINE64)
  message(FATAL_ERROR "WFY_WINDOWS_PROGRAM is set, but wine64 was not found")
endif()
get_filename_component(_windows_build ${WFY_WINDOWS_PROGRAM} DIRECTORY)
set(WFY_WINEPREFIX ${_windows_build}/wine-prefix CACHE PATH "The private wine prefix of the tests under wine")

add_executable(wfy_wine_e2e_tests ${WFY_E2E_SOURCES} ${WFY_E2E_WINDOWS_SOURCES} support/fresh_interruption.cc)
set_target_properties(wfy_wine_e2e_tests PROPERTIES UNITY_BUILD ${WFY_UNITY} UNITY_BUILD_BATCH_SIZE 8
                                                    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_precompile_headers(wfy_wine_e2e_tests PRIVATE ${WFY_TEST_HEADERS})
target_link_libraries(wfy_wine_e2e_tests PRIVATE wfy_test_support GTest::gtest GTest::gtest_main)
target_compile_options(wfy_wine_e2e_tests PRIVATE ${WFY_TEST_CODE_OPTIONS})
target_compile_definitions(wfy_wine_e2e_tests PRIVATE
    WFY_BINARY="${WFY_WINDOWS_PROGRAM}" WFY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    WFY_E2E_WINE="${WFY_WINE64}" WFY_E2E_WINEPREFIX="${WFY_WINEPREFIX}")
# Wine programs killed outright or by Ctrl-C at random moments, several at
# once, under one wine server: seen to end another test's program by SIGKILL
# on a busy machine. The stress runs under wine take turns.
wfy_test_suites(wfy_wine_e2e_tests PREFIX "Wine." STRESS_LOCK wine_stress STRESS ${WFY_STRESS_TESTS}
                LONG HostEdgesE2EWindows)
