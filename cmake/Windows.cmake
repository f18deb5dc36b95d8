# The Windows program and the folder that goes into its zip
# (tools/build-windows), everything side by side:
#   rungs.exe  picture/  sound/  font/  icon.png  README.txt  LICENSE.txt
#   LICENSES-libraries.txt
# The game finds its pictures and sounds beside the program.

# A program of the window system: started by a double click it opens no
# console (started from one, it writes its messages there).
set_target_properties(rungs PROPERTIES WIN32_EXECUTABLE TRUE)

# The icon that Explorer, the taskbar and the window show, made from the
# native build's icon pictures, and the version that Explorer lists.
enable_language(RC)
find_program(RUNGS_ICOTOOL icotool)
if(NOT RUNGS_ICOTOOL)
  message(FATAL_ERROR "The program's icon needs icotool (Debian package icoutils)")
endif()
set(icon_dir ${RUNGS_ASSET_DIR}/icons/hicolor)
set(icon_pictures)
foreach(size 16 32 48 64 128)
  list(APPEND icon_pictures ${icon_dir}/${size}x${size}/apps/rungs.png)
endforeach()
# The largest is kept as PNG inside the icon, as Windows reads it.
set(large_icon ${icon_dir}/256x256/apps/rungs.png)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/rungs.ico
  COMMAND ${RUNGS_ICOTOOL} --create --output=${CMAKE_BINARY_DIR}/rungs.ico ${icon_pictures}
          --raw=${large_icon}
  DEPENDS ${icon_pictures} ${large_icon}
  COMMENT "Making rungs.ico"
  VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/data/windows/rungs.rc.in ${CMAKE_BINARY_DIR}/rungs.rc @ONLY)
target_sources(rungs PRIVATE ${CMAKE_BINARY_DIR}/rungs.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/rungs.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/rungs.ico)

# README.txt and LICENSE with Windows line ends.
configure_file(${CMAKE_SOURCE_DIR}/data/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)

install(TARGETS rungs RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_BINARY_DIR}/picture ${CMAKE_BINARY_DIR}/sound ${CMAKE_BINARY_DIR}/font
        DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/icon.png ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
include(${CMAKE_SOURCE_DIR}/cmake/LibraryNotices.cmake)
# The Windows program carries the board's libcurl and Debian's mingw zlib
# (its run links and FreeType's compressed fonts) as well.
list(APPEND RUNGS_LIBRARY_PACKAGES libcurl4 libz-mingw-w64-dev)
rungs_library_notices(${CMAKE_BINARY_DIR}/LICENSES-libraries.txt CRLF)
install(FILES ${CMAKE_BINARY_DIR}/LICENSES-libraries.txt DESTINATION .)
