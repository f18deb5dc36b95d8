# Installation in the usual GNU layout, and the Debian package.
#   bin/rungs
#   share/rungs/{picture,sound,icon.png}
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man6

set(RUNGS_APP_ID io.github.rungs.Rungs)

install(TARGETS rungs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/picture ${CMAKE_BINARY_DIR}/sound
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rungs)
install(FILES ${CMAKE_BINARY_DIR}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/rungs)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/data/${RUNGS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${RUNGS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/rungs.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_PACKAGE_NAME rungs)
set(CPACK_PACKAGE_VENDOR "The Rungs developers")
set(CPACK_PACKAGE_CONTACT "The Rungs developers <rungs@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-screen platformer of floors and ladders")
set(CPACK_PACKAGE_DESCRIPTION
    "Guide a lifeguard through four seaside stages of floors and ladders, jump over\n"
    "crabs, sea urchins and falling coconuts, collect parasols and cold drinks and\n"
    "reach the beach hut against a shrinking time bonus.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The pixel-style face drawn when FAMania is not installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dotgothic16")
include(CPack)
