# The hardening Debian builds its packages with, as dpkg-buildflags gives it
# with DEB_BUILD_MAINT_OPTIONS=hardening=+all, for every target of the normal
# build: the program in build/ and in the package, and the tests and simulated
# keys alike, so that they exercise the code as it ships.
#
# The sanitizer build goes without it: AddressSanitizer guards the stack and
# the heap itself, and glibc's checked functions (_FORTIFY_SOURCE) would run
# in place of the ones it intercepts.
if(KELVORO_SANITIZE)
  return()
endif()

# Stack protector on every function with an array or an address taken, the
# control-flow protection of the CPU (CET on x86), and printf-style formats
# that are not literals refused.
add_compile_options(-fstack-protector-strong -fcf-protection -Wformat -Werror=format-security)
# glibc's checked functions need optimisation; at -O0 they only warn.
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
# A position-independent executable, so that the whole program is placed at a
# random address.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
# Relocations read-only after start-up, and all of them bound at start-up.
add_link_options(LINKER:-z,relro LINKER:-z,now)
