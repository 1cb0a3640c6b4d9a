# Cross-builds the Linux host for arm64 with Debian's aarch64-linux-gnu
# compilers against a Debian arm64 system as sysroot (scripts/arm64/make-tree.sh),
# whose pkg-config files and libraries are the only ones looked at. Tests run
# under qemu-user, with the sysroot's loader and libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(HOLLOWGATE_ARM64_SYSROOT "$ENV{HOLLOWGATE_ARM64_SYSROOT}" CACHE PATH "A Debian arm64 system with the game's build dependencies")
if(NOT EXISTS "${HOLLOWGATE_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
    message(FATAL_ERROR "Set HOLLOWGATE_ARM64_SYSROOT to a Debian arm64 system (scripts/arm64/make-tree.sh makes one)")
endif()
set(CMAKE_SYSROOT ${HOLLOWGATE_ARM64_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOLLOWGATE_ARM64_SYSROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# This machine's pkg-config, reading only the sysroot's files and naming its paths inside it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${CMAKE_SYSROOT})
