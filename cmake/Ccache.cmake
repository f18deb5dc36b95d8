# Compiles through ccache (Debian's package ccache) when it is installed, so
# that a second build folder, a fresh clone or the Debian package's build
# compile only what changed. Without ccache the build runs as it always did.
#
# The cache lives outside the source tree, in one folder that every build of
# the game shares (normal, sanitizer, fuzz, Windows, the page, the package):
#   CCACHE_DIR, when it is set;
#   /var/cache/rungs/ccache for root, beside the cross builds' libraries;
#   ccache's own default, ~/.cache/ccache, for everyone else.
option(RUNGS_CCACHE "Compile through ccache when it is installed" ON)
find_program(RUNGS_CCACHE_PROGRAM ccache)
mark_as_advanced(RUNGS_CCACHE_PROGRAM)
if(NOT RUNGS_CCACHE OR NOT RUNGS_CCACHE_PROGRAM)
  return()
endif()

if(DEFINED ENV{CCACHE_DIR})
  set(default_dir "$ENV{CCACHE_DIR}")
else()
  execute_process(COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(user_id STREQUAL "0")
    set(default_dir /var/cache/rungs/ccache)
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(default_dir "$ENV{XDG_CACHE_HOME}/ccache")
  else()
    set(default_dir "$ENV{HOME}/.cache/ccache")
  endif()
endif()
set(RUNGS_CCACHE_DIR "${default_dir}" CACHE PATH "The folder of the compiler cache")

# Builds in other folders (another clone, the package's copy of the source)
# share the cache: paths below the source folder are hashed relative to it,
# and the folder a compile runs in is not hashed.
set(launcher ${CMAKE_COMMAND} -E env "CCACHE_DIR=${RUNGS_CCACHE_DIR}"
             "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1)
if(EMSCRIPTEN)
  # ccache does not know emcc, a Python program; emcc itself puts ccache in
  # front of the clang it runs.
  list(APPEND launcher "EM_COMPILER_WRAPPER=${RUNGS_CCACHE_PROGRAM}")
else()
  list(APPEND launcher ${RUNGS_CCACHE_PROGRAM})
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
