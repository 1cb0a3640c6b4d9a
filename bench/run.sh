#!/usr/bin/env bash
# Builds the program and the benchmark programs, then prints the table.
# Usage: bench/run.sh [runs]   (median of that many runs, 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(libx11-dev libxtst-dev libbenchmark-dev)
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y --no-install-recommends "${packages[@]}"
    break
  }
done
scripts/build.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOLLOWGATE_BENCH=ON >/dev/null
cmake --build build-bench --parallel "$(nproc)" >/dev/null
node bench/run.mjs "${1:-5}"
