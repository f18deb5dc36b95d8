# Writes the page's service worker: the template SOURCE with the files of the
# folder SITE (all of them, but the worker itself), each with its SHA-256, and
# the version, a hash of them all, into SITE/service-worker.js. Run after the
# build has made every file of the page (and by tools/check-web on a copy):
#   cmake -DSOURCE=web/service-worker.js -DSITE=build-web -P web/OfflineFiles.cmake

if(NOT SOURCE OR NOT SITE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=service-worker.js -DSITE=folder -P OfflineFiles.cmake")
endif()

file(GLOB_RECURSE names RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM names service-worker.js)
list(SORT names)
set(RUNGS_SITE_FILES "")
set(listing "")
foreach(name IN LISTS names)
  if(NOT name MATCHES "^[A-Za-z0-9_./-]+$")
    message(FATAL_ERROR "${SITE}/${name}: the page's files are named with letters, digits and ._-/ only")
  endif()
  file(SHA256 ${SITE}/${name} sha256)
  string(APPEND RUNGS_SITE_FILES "  '${name}': '${sha256}',\n")
  string(APPEND listing "${name} ${sha256}\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING ${version} 0 16 RUNGS_SITE_VERSION)
# Written only when it changes: the same files, the same worker.
configure_file(${SOURCE} ${SITE}/service-worker.js @ONLY)
