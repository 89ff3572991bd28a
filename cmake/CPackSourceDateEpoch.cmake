# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): every date in the
# package, those of its files and of its archive's members, is
# SOURCE_DATE_EPOCH, which cpack takes from the environment. When it is not
# set, it is set here to the date of the source's last commit, or, in a source
# without git history (an exported tree), to the date of the newest entry of
# packaging/changelog: never the time of the build.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()

set(source_dir "${CPACK_KELVORO_SOURCE_DIR}")
set(epoch "")
find_program(git_program git)
if(git_program)
  # Only the source's own repository counts, not one that a tree without
  # history happens to be unpacked in.
  execute_process(COMMAND "${git_program}" -C "${source_dir}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE top_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(top_status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source_dir}" real_source_dir)
  endif()
  if(top_status EQUAL 0 AND top STREQUAL real_source_dir)
    execute_process(COMMAND "${git_program}" -C "${source_dir}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  execute_process(COMMAND dpkg-parsechangelog -l "${source_dir}/packaging/changelog" -STimestamp
    OUTPUT_VARIABLE epoch RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set, the source has no git history, and "
      "dpkg-parsechangelog found no date in ${source_dir}/packaging/changelog")
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
