# Cross-building for 64-bit Windows with Debian's mingw-w64 (packages
# gcc-mingw-w64-x86-64-posix, g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-x86_64.cmake \
#     -DRUNGS_DEPS_PREFIX=/path/to/prefix
#
# RUNGS_DEPS_PREFIX (a cache variable, or the environment variable of that
# name) is the folder that tools/build-deps filled with SDL2 and friends. It is
# searched by find_package(), find_library() and pkg-config, and nothing of the
# build machine's own libraries is.
#
# Programs are linked fully statically (libgcc, libstdc++, winpthread too), so
# that they need only the DLLs that come with Windows.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RUNGS_TARGET_TRIPLE x86_64-w64-mingw32)

# The plain x86_64-w64-mingw32-g++ uses the win32 thread model, which has no
# std::mutex or std::thread; the -posix variants have them.
set(CMAKE_C_COMPILER ${RUNGS_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUNGS_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RUNGS_TARGET_TRIPLE}-windres)
set(CMAKE_AR ${RUNGS_TARGET_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${RUNGS_TARGET_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Look for headers, libraries and CMake packages only in the target's folders;
# run the build machine's own programs.
set(CMAKE_FIND_ROOT_PATH /usr/${RUNGS_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib is linked statically like the rest (FindZLIB would take the import
# library of Debian's zlib1.dll, beside the static one).
set(ZLIB_USE_STATIC_LIBS ON)

# Tests of the built programs run under Wine when it is there.
find_program(RUNGS_WINE NAMES wine)
if(RUNGS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RUNGS_WINE})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/deps-prefix.cmake)
