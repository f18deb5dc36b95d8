# The copyright and licence notices of the libraries that the Windows program
# and the page carry inside them (on Linux they are Debian's own packages,
# with their notices): Debian's copyright files of the same source versions,
# one after the other in one text file.
set(RUNGS_LIBRARY_PACKAGES
    libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libfreetype6
    libogg0 libvorbis0a libfmt9)

# Writes the notices to `output`, with `newline_style` (UNIX or CRLF) line ends.
function(rungs_library_notices output newline_style)
  set(text "Rungs is built with these libraries. Their copyright and licence notices\n"
           "follow, as Debian gives them for the same source versions.\n")
  list(JOIN text "" text)
  foreach(package ${RUNGS_LIBRARY_PACKAGES})
    set(file /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: install the Debian package ${package}")
    endif()
    file(READ ${file} notice)
    string(APPEND text "\n\n==== ${package} ====\n\n${notice}")
  endforeach()
  if(newline_style STREQUAL "CRLF")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${output} "${text}")
endfunction()
