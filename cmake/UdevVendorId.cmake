# kelvoro_udev_vendor_id(<out> <error> <value>)
#
# Turns the USB vendor ID <value>, written as C++ reads it (hexadecimal 0x1209
# or decimal 4617), into the form udev gives the idVendor attribute: four
# lower-case hexadecimal digits ("1209"). On a value that is no 16-bit number
# <out> is empty and <error> holds the reason; otherwise <error> is empty.
function(kelvoro_udev_vendor_id out error value)
  set(${out} "" PARENT_SCOPE)
  # A decimal number with a leading zero would be octal to the compiler.
  if(NOT value MATCHES "^(0[xX][0-9a-fA-F]+|[1-9][0-9]*|0)$")
    set(${error} "\"${value}\" is not a number such as 0x1209 or 4617" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^0[xX]0*" "0x0" value "${value}")  # math() reads 64 bits at most
  string(LENGTH "${value}" length)
  if(length GREATER 12)
    set(${error} "\"${value}\" is larger than 0xffff" PARENT_SCOPE)
    return()
  endif()
  math(EXPR number "${value}")
  if(number GREATER 65535)
    set(${error} "\"${value}\" is larger than 0xffff" PARENT_SCOPE)
    return()
  endif()
  math(EXPR hex "${number} + 65536" OUTPUT_FORMAT HEXADECIMAL)  # 0x11209: keeps leading zeros
  string(SUBSTRING "${hex}" 3 4 hex)
  string(TOLOWER "${hex}" hex)
  set(${out} "${hex}" PARENT_SCOPE)
  set(${error} "" PARENT_SCOPE)
endfunction()
