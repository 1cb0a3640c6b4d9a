#!/usr/bin/env bash
# Builds the host unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-sanitize --parallel "$(nproc)" --target host_unit_tests served_page
# Those that need a display run in the plain build only.
ctest --test-dir build-sanitize --output-on-failure --label-exclude display
