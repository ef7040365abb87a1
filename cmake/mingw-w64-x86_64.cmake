# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The simulator and the Qt windows are left out (there is no Qt for MinGW on Debian), so this
# builds the link, the port list and their tests. GoogleTest comes from Debian's source package
# (googletest, in /usr/src/googletest) and is compiled with the rest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PIDTERM_MINGW_PREFIX x86_64-w64-mingw32)
# The -posix compilers: GCC 12's win32 thread model has no std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${PIDTERM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIDTERM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PIDTERM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PIDTERM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the test programs run under Wine, or on a Windows machine, without the MinGW
# DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Lets ctest and gtest_discover_tests start the Windows programs on this Linux host.
find_program(PIDTERM_WINE NAMES wine wine64)
if(PIDTERM_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PIDTERM_WINE})
endif()

set(PIDTERM_BUILD_UI OFF CACHE BOOL "")
set(PIDTERM_BUILD_BENCH OFF CACHE BOOL "")
set(PIDTERM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "")
# Test discovery runs the programs; under Wine that belongs to the test run, not to the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
