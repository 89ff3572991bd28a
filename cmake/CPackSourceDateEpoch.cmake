# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): every date in the
# package, those of its files and of its archive's members, is
# SOURCE_DATE_EPOCH, which cpack takes from the environment. When it is not
# set, it is set here to the date of the newest entry of packaging/changelog,
# as dpkg-buildpackage sets it: never the time of the build, and nothing that
# depends on the checkout (whether git answers for it, who owns it, whether it
# has history at all).
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()

set(changelog "${CPACK_KELVORO_SOURCE_DIR}/packaging/changelog")
execute_process(COMMAND dpkg-parsechangelog -l "${changelog}" -STimestamp
  OUTPUT_VARIABLE epoch RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set, and dpkg-parsechangelog found no date "
    "in ${changelog}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
