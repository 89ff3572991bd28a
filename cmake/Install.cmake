# Installation and the Debian package: the program, its man page, the udev
# rule that lets the user at the seat open the keys of the supported vendor,
# and the completion of its options in bash.
#
# The rule and the man page are generated into ${PROJECT_BINARY_DIR}/packaging
# at configure time, whether or not the program is built; tests/package reads
# them there.
include(${CMAKE_CURRENT_LIST_DIR}/UdevVendorId.cmake)

kelvoro_udev_vendor_id(KELVORO_UDEV_VENDOR_ID vendor_error "${KELVORO_VENDOR_ID}")
if(vendor_error)
  message(FATAL_ERROR "KELVORO_VENDOR_ID: ${vendor_error}")
endif()
set(KELVORO_VENDOR_ID_HEX "0x${KELVORO_UDEV_VENDOR_ID}")

set(KELVORO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where the udev rule is installed: relative to the install prefix, or absolute")
set(KELVORO_UDEV_RULE_NAME 70-kelvoro-credman.rules)
set(KELVORO_PACKAGE_PREFIX /usr)

# The man page names the rule where the Debian package puts it.
if(IS_ABSOLUTE "${KELVORO_UDEV_RULES_DIR}")
  set(KELVORO_UDEV_RULE_MAN_PATH "${KELVORO_UDEV_RULES_DIR}/${KELVORO_UDEV_RULE_NAME}")
else()
  set(KELVORO_UDEV_RULE_MAN_PATH "${KELVORO_PACKAGE_PREFIX}/${KELVORO_UDEV_RULES_DIR}/${KELVORO_UDEV_RULE_NAME}")
endif()
string(REPLACE "-" "\\-" KELVORO_UDEV_RULE_MAN_PATH "${KELVORO_UDEV_RULE_MAN_PATH}")

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/70-kelvoro-credman.rules.in
  ${packaging_out}/${KELVORO_UDEV_RULE_NAME} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kelvoro-credman.1.in
  ${packaging_out}/kelvoro-credman.1 @ONLY)
# AppStream metadata naming the vendor's devices; modaliases write hex digits in upper case.
set(KELVORO_METAINFO_ID invalid.kelvoro.credman)
string(TOUPPER "${KELVORO_UDEV_VENDOR_ID}" KELVORO_MODALIAS_VENDOR_ID)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kelvoro-credman.metainfo.xml.in
  ${packaging_out}/${KELVORO_METAINFO_ID}.metainfo.xml @ONLY)

# Debian installs man pages compressed, without name or time in the header.
find_program(KELVORO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${packaging_out}/man1/kelvoro-credman.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging_out}/kelvoro-credman.1 ${packaging_out}/man1/kelvoro-credman.1
  COMMAND ${KELVORO_GZIP} -9nf ${packaging_out}/man1/kelvoro-credman.1
  DEPENDS ${packaging_out}/kelvoro-credman.1
  VERBATIM)
add_custom_target(kelvoro-credman-manpage ALL DEPENDS ${packaging_out}/man1/kelvoro-credman.1.gz)

# The changelog, in Debian's format, is installed compressed as Debian policy
# wants it (12.7): changelog.gz, the name of a native package's changelog. Its
# newest entry names the version being built.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry (\"${changelog_top}\") is not "
    "version ${PROJECT_VERSION}: add an entry for it")
endif()
add_custom_command(OUTPUT ${packaging_out}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${packaging_out}/doc/changelog
  COMMAND ${KELVORO_GZIP} -9nf ${packaging_out}/doc/changelog
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(kelvoro-credman-changelog ALL DEPENDS ${packaging_out}/doc/changelog.gz)

# Everything a user installs is in the component "runtime"; the package takes
# that component alone, so that nothing else installed by the build (tests,
# simulated keys, libraries of dependencies) can slip into it.
include(GNUInstallDirs)
# Directories are made 0755 whatever the umask, as Debian wants them; with a
# umask of 0002 they would be group-writable.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS kelvoro-credman RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# A stripped install (cpack's, `cmake --install --strip`) also drops the
# compilers' names and versions in .comment, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kelvoro-credman>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT runtime)
install(FILES ${packaging_out}/man1/kelvoro-credman.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${packaging_out}/${KELVORO_UDEV_RULE_NAME}
  DESTINATION ${KELVORO_UDEV_RULES_DIR} COMPONENT runtime)
install(FILES ${packaging_out}/${KELVORO_METAINFO_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
# Completion of the options in bash, where bash-completion looks it up by the
# command's name.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kelvoro-credman.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kelvoro-credman COMPONENT runtime)
# The licence in Debian's machine-readable format, and the changelog.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${packaging_out}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

# Installing and packaging take what is built and build nothing themselves:
# `make package` builds first, and the package tests run while other tests use
# the build tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvoro-credman)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and delete credentials on KelvoroMFA FIDO2 security keys")
# Lines of at most 80 columns, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "kelvoro-credman is an interactive console program for owners of KelvoroMFA"
  "FIDO2 security keys. It lists the keys plugged in over USB with name,"
  "firmware version, serial number and state, asks for the PIN of the chosen"
  "key, lists the discoverable credentials stored on it and deletes the one"
  "the user chooses. A udev rule lets the user logged in at the seat use the"
  "keys without root.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CPACK_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX ${KELVORO_PACKAGE_PREFIX})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};runtime;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kelvoro-credman developers <kelvoro-credman@kelvoro.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Runtime dependencies (libfido2, hidapi, the C++ library) come from
# dpkg-shlibdeps on the installed binary, never from a hand-written list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Two builds of one source give the same package, byte for byte: the dates in
# it are SOURCE_DATE_EPOCH, by default the date of the changelog's newest
# entry, and the modes of its members do not depend on the umask
# (cmake/Reproducible.cmake).
set(CPACK_KELVORO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackSourceDateEpoch.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackDebMemberModes.cmake)
include(CPack)
