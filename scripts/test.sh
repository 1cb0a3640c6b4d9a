#!/usr/bin/env bash
# Sets up, builds and runs every test suite: host unit tests (also under
# sanitizers), a short run of each fuzz target, page tests in headless
# Chromium, desktop and fault tests of the built program under Xvfb, a short
# round of each bench entry point, the
# Debian package installed, played and removed again, here, in a Debian 13
# tree and in a tree of Debian's next release (made from Debian's archive and
# kept between runs), the arm64 build's
# unit tests and package in a Debian 12 arm64 tree under qemu-user (made and
# kept likewise), the Windows build tested under wine, and everything we
# publish built a second time elsewhere to compare (where the machine has the
# dotnet client that fetches Microsoft's WebView2 SDK; without it, the run
# ends by saying so).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The arm64 tree takes minutes to make the first time (its packages are set up
# under emulation): it is made beside the native build and tests, yielding
# the processor and the disk to them, whose timing counts.
arm64=1
if [ "$(id -u)" -ne 0 ]; then
  echo "test.sh: the arm64 tests are not run: making and entering its tree needs root" >&2
  arm64=0
else
  arm64_log="$(mktemp)"
  trap 'rm -f "$arm64_log"' EXIT
  nice -n 19 ionice -c 3 scripts/arm64/make-tree.sh >"$arm64_log" 2>&1 &
  arm64_tree=$!
fi
scripts/build.sh
ctest --test-dir build --output-on-failure
scripts/sanitize.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
# The desktop and package tests run a file at a time: they time what a screen
# shows and what a screen reader says, which desktops beside them delay (on a
# machine with many cores Node would run as many files at once).
npm test
# Each entry point of the bench, in one short round: that its table still
# comes out, never how fast.
node --test --test-concurrency=1 bench/
scripts/package.sh
# The Windows build's tests come before the arm64 tree is needed: on a new
# machine it is still being made meanwhile.
windows=0
if command -v dotnet >/dev/null; then
  scripts/test-windows.sh
  windows=1
fi
# Where a tree of Debian 13 or of Debian's next release cannot be had here,
# its tests are skipped, and said so.
debian13=1
forky=1
if [ "$(id -u)" -ne 0 ]; then
  echo "test.sh: the Debian 13 and next release tests are not run: making and entering their trees needs root" >&2
  debian13=0
  forky=0
else
  for suite in trixie forky; do
    status=0
    scripts/test-trees/make-tree.sh "$suite" >/dev/null || status=$?
    if [ "$status" -eq 75 ]; then
      echo "test.sh: the $suite tests are not run (the line above says why)" >&2
      if [ "$suite" = trixie ]; then debian13=0; else forky=0; fi
    elif [ "$status" -ne 0 ]; then
      exit "$status"
    fi
  done
fi
if [ "$arm64" -eq 1 ]; then
  status=0
  wait "$arm64_tree" || status=$?
  if [ "$status" -eq 75 ]; then
    cat "$arm64_log" >&2
    echo "test.sh: the arm64 tests are not run (the line above says why)" >&2
    arm64=0
  elif [ "$status" -ne 0 ]; then
    cat "$arm64_log" >&2
    exit "$status"
  else
    scripts/build-arm64.sh
    ctest --test-dir build-arm64 --output-on-failure
  fi
fi
export HOLLOWGATE_ARM64=$arm64 HOLLOWGATE_WINDOWS=$windows
HOLLOWGATE_DEBIAN13=$debian13 HOLLOWGATE_FORKY=$forky node --test --test-concurrency=1 host/packaging/
node --test scripts/
if [ "$windows" -eq 0 ]; then
  echo "test.sh: every test passed but the Windows build's, which were not run: this machine has no dotnet client to fetch Microsoft's WebView2 SDK with (https://dotnet.microsoft.com/download)" >&2
fi
