# Building for the browser (WebAssembly) with Debian's emscripten package.
#
#   cmake -S . -B build-web \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/web.cmake \
#     -DRUNGS_DEPS_PREFIX=/path/to/prefix
#
# This is Emscripten's own toolchain file plus what this machine and this
# emscripten (3.1.6) need; see deps-prefix.cmake for RUNGS_DEPS_PREFIX. No
# need for `emcmake`: it only adds Emscripten's toolchain file and node.

# emcc is a Python program run with the python3 on PATH, which may not be
# Debian's (that one has what emcc needs); emcc's optimiser, run by node,
# needs Debian's acorn module, which a node from elsewhere does not see.
if(NOT DEFINED ENV{EMSDK_PYTHON} AND EXISTS /usr/bin/python3)
  set(ENV{EMSDK_PYTHON} /usr/bin/python3)
endif()
if(NOT "$ENV{NODE_PATH}" MATCHES "/usr/share/nodejs")
  set(ENV{NODE_PATH} "/usr/share/nodejs:$ENV{NODE_PATH}")
endif()

# Each configure check (try_compile) reads this file again, and Emscripten's
# would ask emcc for its version twice each time: pass the answers along.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_VERSION CMAKE_C_COMPILER_VERSION
     CMAKE_CXX_COMPILER_VERSION)

# emar and emranlib only start llvm-ar and llvm-ranlib from Python; call the
# tools of the LLVM that Debian's emscripten uses (14) directly, which saves
# half a second for each configure check that makes an archive.
find_program(RUNGS_LLVM_AR NAMES llvm-ar-14)
find_program(RUNGS_LLVM_RANLIB NAMES llvm-ranlib-14)
if(RUNGS_LLVM_AR AND RUNGS_LLVM_RANLIB)
  set(CMAKE_AR "${RUNGS_LLVM_AR}" CACHE FILEPATH "Archiver")
  set(CMAKE_RANLIB "${RUNGS_LLVM_RANLIB}" CACHE FILEPATH "Archive indexer")
endif()

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# SDL 2.26's sound code calls two JavaScript functions that this emscripten
# leaves out unless asked (the page stops with "autoResumeAudioContext is not
# defined"); its HTML minifier fails on optimised builds.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]' -sMINIFY_HTML=0")

# Programs built for node (tests) load their .wasm from a file: this
# emscripten's loader would hand a file name to fetch() in a node that has it.
find_program(RUNGS_NODE NAMES nodejs node)
if(RUNGS_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${RUNGS_NODE};--no-experimental-fetch"
      CACHE FILEPATH "Runs the built programs" FORCE)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/deps-prefix.cmake)
