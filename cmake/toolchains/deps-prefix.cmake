# Shared by the cross-building toolchain files: makes the libraries that
# tools/build-deps put into RUNGS_DEPS_PREFIX visible to find_package(),
# find_library(), find_path() and pkg-config (pkg_check_modules), and hides the
# build machine's own .pc files, which describe libraries for the wrong system.
#
# The libraries there are static, so pkg-config is asked for the flags of a
# static link (--static: Libs.private and Requires.private count too).

if(NOT RUNGS_DEPS_PREFIX AND DEFINED ENV{RUNGS_DEPS_PREFIX})
  set(RUNGS_DEPS_PREFIX "$ENV{RUNGS_DEPS_PREFIX}")
endif()
# try_compile() projects read the toolchain file again: hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RUNGS_DEPS_PREFIX)

if(RUNGS_DEPS_PREFIX)
  get_filename_component(RUNGS_DEPS_PREFIX "${RUNGS_DEPS_PREFIX}" ABSOLUTE)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${RUNGS_DEPS_PREFIX}")
  list(PREPEND CMAKE_PREFIX_PATH "${RUNGS_DEPS_PREFIX}")
  set(ENV{PKG_CONFIG_LIBDIR} "${RUNGS_DEPS_PREFIX}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)
