cmake_minimum_required(VERSION 3.25)
# The vendor ID of the build, in every form a user may give it, becomes the
# four hexadecimal digits that the udev rule matches; anything else is refused.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/UdevVendorId.cmake)

# value|expected udev form, or value|! for a refused value.
set(cases
  "0x1209|1209" "0X1209|1209" "4617|1209" "0xABCD|abcd" "0x20a0|20a0"
  "0x1|0001" "0|0000" "65535|ffff" "0x0000001209|1209"
  "0x10000|!" "65536|!" "0x1000000000000000000|!" "99999999999999999999|!"
  "0123|!" "-1|!" "0x|!" "1209h|!" "|!" " 0x1209|!" "0x12 09|!")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 value)
  list(GET parts 1 expected)
  kelvoro_udev_vendor_id(actual error "${value}")
  if(expected STREQUAL "!")
    if(error STREQUAL "" OR NOT actual STREQUAL "")
      message("FAIL \"${value}\": accepted as \"${actual}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT error STREQUAL "" OR NOT actual STREQUAL expected)
    message("FAIL \"${value}\": \"${actual}\" (${error}), expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} vendor ID forms wrong")
endif()
