# The same source gives the same bytes, whichever folder it is built in.
#
# The compiler writes the source and build folders into the debug
# information and into __FILE__; the linker's build ID is a hash over all of
# it, and it stays in the program after stripping. Both folders are written
# under one fixed name instead, the build folder below the source folder as
# in a build made by `make`:
#
#   <source folder>  ->  /usr/src/kelvoro-credman
#   <build folder>   ->  /usr/src/kelvoro-credman/build
#
# A debugger finds the sources with
#   gdb -ex 'set substitute-path /usr/src/kelvoro-credman <source folder>'
#
# The dates in the package come from SOURCE_DATE_EPOCH, which cpack sets
# from packaging/changelog when it is not set (cmake/CPackSourceDateEpoch.cmake);
# the modes of the package's members from cmake/CPackDebMemberModes.cmake.
#
# The sanitizer build is never packaged and keeps the real folders.
if(KELVORO_SANITIZE)
  return()
endif()

set(KELVORO_SOURCE_PREFIX_NAME /usr/src/${PROJECT_NAME})
set(prefix_maps
  "${PROJECT_SOURCE_DIR}=${KELVORO_SOURCE_PREFIX_NAME}"
  "${PROJECT_BINARY_DIR}=${KELVORO_SOURCE_PREFIX_NAME}/build")
# The compiler takes the last map whose folder matches, so the folder that
# lies inside the other one comes last (the usual case: build/ in the source).
string(LENGTH "${PROJECT_SOURCE_DIR}" source_length)
string(LENGTH "${PROJECT_BINARY_DIR}" binary_length)
if(source_length GREATER binary_length)
  list(REVERSE prefix_maps)
endif()
foreach(map IN LISTS prefix_maps)
  add_compile_options(-ffile-prefix-map=${map})
endforeach()
# A date or time of the build compiled in (__DATE__, __TIME__) is warned about,
# as in Debian's flags.
add_compile_options(-Wdate-time)
