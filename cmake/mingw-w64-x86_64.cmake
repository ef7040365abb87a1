# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
#
# Without Qt: the link, the port list, the chart store and their tests.
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# With the static Qt that scripts/build-qt-windows makes: pidterm.exe and the window tests too.
# Qt's own toolchain file chain-loads this one:
#   PREFIX/bin/qt-cmake -S . -B build-windows-gui -G Ninja \
#       -DQT_CHAINLOAD_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake
# The simulator needs a POSIX pseudo-terminal and is never built here. GoogleTest comes from
# Debian's source package (googletest, in /usr/src/googletest) and is compiled with the rest.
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

# The windows only where a Qt for Windows is there: qt-cmake passes the chain-loading variable.
if(QT_CHAINLOAD_TOOLCHAIN_FILE)
    set(PIDTERM_BUILD_UI ON CACHE BOOL "")
else()
    set(PIDTERM_BUILD_UI OFF CACHE BOOL "")
endif()
set(PIDTERM_BUILD_BENCH OFF CACHE BOOL "")
set(PIDTERM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "")
# Test discovery runs the programs; under Wine that belongs to the test run, not to the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
