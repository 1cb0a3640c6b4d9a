#!/usr/bin/env bash
# Configures and builds the program and its unit tests in build/, with
# Debian's hardening flags where dpkg-buildflags is there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/reproducible-build.sh
. scripts/hardening-flags.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build build --parallel "$(nproc)"
