#!/usr/bin/env bash
# Makes the Debian package of the Linux build in build/ and its .buildinfo,
# which records this machine's packages that a release is built with.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/reproducible-build.sh
# The Linux program and its package, the arm64 program's compilers, and the
# Windows program and its installer: what scripts/release.sh builds here.
build_depends=(
  cmake g++ pkg-config git libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
  fonts-unifont fonts-dotgothic16 python3-fonttools python3-brotli dpkg-dev
  g++-aarch64-linux-gnu
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis librsvg2-bin imagemagick
)
(cd build && cpack -G DEB)
version="$(sed -n 's/^project(hollowgatedos VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
scripts/buildinfo.sh "build/hollowgatedos_${version}_amd64.deb" /var/lib/dpkg "${build_depends[@]}"
