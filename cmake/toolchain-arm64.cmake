# Cross build for Debian's arm64 (aarch64) with Debian's cross compiler and the
# arm64 libraries installed through multiarch (libfido2-dev:arm64 and the
# others), as scripts/test-cross arm64 does:
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
#
# The cross compiler finds the multiarch headers and libraries
# (/usr/include/aarch64-linux-gnu, /usr/lib/aarch64-linux-gnu) by itself;
# CMake looks for libraries and package files under the same triplet.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config reads the arm64 .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Programs of the build run under qemu-user, which finds the arm64 loader and
# libraries where multiarch puts them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
