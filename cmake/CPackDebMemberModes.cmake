# Run by cpack once the package is written (CPACK_POST_BUILD_SCRIPTS).
#
# A .deb is an ar archive of debian-binary, control.tar.* and data.tar.*. cpack
# writes each member's mode as the file it packed had it on disk, and so as
# the umask made it: 100644 under umask 022, 100664 under 002. Each member's
# mode is set to 100644 here, as dpkg-deb writes it.
#
# An ar member header is 60 bytes: name (16), date (12), owner (6), group (6),
# mode (8, octal), size (10, decimal) and "`\n"; the data follow, padded to an
# even length.
set(wanted_mode "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package}: not an ar archive")
  endif()
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(LENGTH "${header}" header_length)
    string(SUBSTRING "${header}" 58 2 header_end)
    if(NOT header_length EQUAL 60 OR NOT header_end STREQUAL "`\n")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT mode STREQUAL wanted_mode)
      math(EXPR mode_offset "${offset} + 40")
      execute_process(
        COMMAND printf "%s" "${wanted_mode}"
        COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${package}: could not write the mode of the member at byte ${offset}")
      endif()
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
