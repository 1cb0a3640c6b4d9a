#!/usr/bin/env bash
# Builds the program and the benchmark programs, then prints the table.
# Usage: bench/run.sh [runs]   (median of that many runs, 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOLLOWGATE_BENCH=ON >/dev/null
cmake --build build-bench --parallel "$(nproc)" >/dev/null
node bench/run.mjs "${1:-5}"
