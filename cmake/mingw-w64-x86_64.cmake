# Cross build of the Windows console program with Debian's mingw-w64 (the
# posix-thread variant, which std::thread and friends need).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine (the 64-bit loader itself: Debian's wine
# launcher script complains on stderr when the 32-bit wine is missing).
find_program(WFY_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WFY_WINE NAMES wine64 wine)
if(WFY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WFY_WINE})
endif()
