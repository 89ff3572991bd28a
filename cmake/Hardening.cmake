# The hardening Debian builds its packages with, as dpkg-buildflags gives it
# with DEB_BUILD_MAINT_OPTIONS=hardening=+all (dpkg 1.22 on, Debian 13), for
# every target of the normal build: the program in build/ and in the package,
# and the tests and simulated keys alike, so that they exercise the code as it
# ships.
#
# The sanitizer build goes without it: AddressSanitizer guards the stack and
# the heap itself, and glibc's checked functions (_FORTIFY_SOURCE) would run
# in place of the ones it intercepts.
if(KELVORO_SANITIZE)
  return()
endif()

# Stack protector on every function with an array or an address taken, and
# printf-style formats that are not literals refused.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# The control-flow protection of the CPU exists in one form per processor, and
# the compiler refuses the flag of another one: CET on x86 (amd64 and i386),
# pointer authentication and branch targets on arm64. Chosen by the target
# processor, as dpkg-buildflags chooses by the architecture, and not by probing
# the compiler: a probe that failed for any other reason would drop the
# protection without a word.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  add_compile_options(-fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  add_compile_options(-mbranch-protection=standard)
endif()
# Probes below the stack pointer before the stack grows by more than a page,
# so that no large allocation can jump over the guard page into another
# mapping. dpkg-buildflags adds it on amd64, arm64, armhf and armel (dpkg 1.22
# on, Debian 13): all the 64-bit x86 and the ARM processors; not on i386.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64|ARM64|arm.*)$")
  add_compile_options(-fstack-clash-protection)
endif()
# glibc's checked functions need optimisation; at -O0 they only warn.
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
# A position-independent executable, so that the whole program is placed at a
# random address.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
# Relocations read-only after start-up, and all of them bound at start-up.
add_link_options(LINKER:-z,relro LINKER:-z,now)
