#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60), after replaying the inputs that once crashed it.
# New crashing inputs land in build-fuzz/artifacts/; keep them in
# host/fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(request_path brotli_decoder)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DHOLLOWGATE_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  binary="build-fuzz/host/${target}_fuzz"
  regressions="host/fuzz/regressions/${target}"
  if compgen -G "${regressions}/*" >/dev/null; then
    "$binary" "${regressions}"/*
  fi
  corpus="build-fuzz/corpus/${target}"
  mkdir -p "$corpus"
  "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/"${target}"- "$corpus" 2>&1 | tail -n 12
done
