#!/usr/bin/env bash
# Cross-builds the Windows host, its tests and the test helpers in
# build-windows/ with mingw-w64, against Microsoft's WebView2 SDK fetched from
# NuGet. The page is embedded by the native build's tool, so the Linux build
# (scripts/build.sh) comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/reproducible-build.sh
[ -x build/host/embed_resources ] || scripts/build.sh
scripts/fetch-brotli-source.sh build-windows/brotli-source
webview2_sdk="$(scripts/fetch-webview2-sdk.sh build-windows/webview2-sdk)"
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DHOLLOWGATE_EMBED_TOOL="$PWD/build/host/embed_resources" \
  -DHOLLOWGATE_BROTLI_SOURCE="$PWD/build-windows/brotli-source" \
  -DHOLLOWGATE_WEBVIEW2_SDK="$webview2_sdk"
cmake --build build-windows --parallel "$(nproc)"
