# Installation in the usual GNU layout:
#   bin/rungs
#   share/rungs/{picture,sound,font,icon.png}
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man6
# The Debian package (debian/) sets CMAKE_INSTALL_BINDIR=games, which puts the
# program in /usr/games; the data stays in share/rungs, found from there as
# ../share/rungs.

set(RUNGS_APP_ID io.github.rungs.Rungs)

# The desktop entry names the program plainly when it is in bin/ (on the PATH
# of a desktop session for the usual prefixes), by its full path anywhere else
# (/usr/games is not on every session's PATH).
set(RUNGS_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/rungs)
if(CMAKE_INSTALL_BINDIR STREQUAL "bin")
  set(RUNGS_EXEC rungs)
else()
  set(RUNGS_EXEC ${RUNGS_PROGRAM})
endif()
configure_file(${CMAKE_SOURCE_DIR}/data/${RUNGS_APP_ID}.desktop.in
               ${CMAKE_BINARY_DIR}/${RUNGS_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/rungs.6.in ${CMAKE_BINARY_DIR}/rungs.6 @ONLY)

install(TARGETS rungs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/picture ${CMAKE_BINARY_DIR}/sound
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rungs)
install(FILES ${CMAKE_BINARY_DIR}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/rungs)
# The font cut from DotGothic16. A system that has DotGothic16 installed (the
# Debian package depends on fonts-dotgothic16) needs no copy of it.
option(RUNGS_INSTALL_FONT "Install the game's cut of DotGothic16 with its data" ON)
if(RUNGS_INSTALL_FONT)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/font DESTINATION ${CMAKE_INSTALL_DATADIR}/rungs)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/${RUNGS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${RUNGS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/rungs.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
