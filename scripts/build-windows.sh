#!/usr/bin/env bash
# Cross-builds the Windows host, its tests and the test helpers in
# build-windows/ with mingw-w64. The page is embedded by the native build's
# tool, so the Linux build (scripts/build.sh) comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/host/embed_resources ] || scripts/build.sh
scripts/fetch-brotli-source.sh build-windows/brotli-source
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DHOLLOWGATE_EMBED_TOOL="$PWD/build/host/embed_resources" \
  -DHOLLOWGATE_BROTLI_SOURCE="$PWD/build-windows/brotli-source"
cmake --build build-windows --parallel "$(nproc)"
