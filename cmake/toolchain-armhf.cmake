# Cross build for Debian's armhf (32-bit ARM, hard-float: ARMv7 with VFPv3-D16
# and Thumb-2, the cross compiler's defaults) with Debian's cross compiler and
# the armhf libraries installed through multiarch (libfido2-dev:armhf and the
# others), as scripts/test-cross armhf does:
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
#
# size_t, long and pointers have 32 bits here. The cross compiler finds the
# multiarch headers and libraries (/usr/include/arm-linux-gnueabihf,
# /usr/lib/arm-linux-gnueabihf) by itself; CMake looks for libraries and
# package files under the same triplet.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# pkg-config reads the armhf .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Programs of the build run under qemu-user, which finds the armhf loader and
# libraries where multiarch puts them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
