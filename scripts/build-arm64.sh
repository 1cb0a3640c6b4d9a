#!/usr/bin/env bash
# Cross-builds the Linux host and its unit tests for arm64 in build-arm64/
# with Debian's aarch64-linux-gnu compilers against a Debian 12 arm64 system
# as sysroot (scripts/arm64/make-tree.sh, which asks for root through sudo),
# with Debian's hardening flags for arm64, and makes the arm64 package there,
# with a .buildinfo that names the tree's packages it was built against.
# The page is embedded by the native build's tool, so the native build
# (scripts/build.sh) comes first. Ends with status 75, having said why, where
# no arm64 tree can be had.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/reproducible-build.sh
[ -x build/host/embed_resources ] || scripts/build.sh
tree="$(scripts/arm64/make-tree.sh)"
export DEB_HOST_ARCH=arm64
. scripts/hardening-flags.sh
cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DHOLLOWGATE_ARM64_SYSROOT="$tree" \
  -DHOLLOWGATE_EMBED_TOOL="$PWD/build/host/embed_resources"
cmake --build build-arm64 --parallel "$(nproc)"
(cd build-arm64 && cpack -G DEB)
. scripts/arm64/tree-packages.sh
. scripts/version.sh
scripts/buildinfo.sh "build-arm64/hollowgatedos_${version}_arm64.deb" "$tree/var/lib/dpkg" "${tree_packages[@]}"
