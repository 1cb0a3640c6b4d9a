#!/usr/bin/env bash
# Cross-builds the Windows host and tests it under wine: the unit tests
# through CTest, then the executable on a private display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# CTest would wait on wine's background processes holding its output pipe,
# unless the server and the prefix are up before it starts.
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit 0 >/dev/null 2>&1
ctest --test-dir build-windows --output-on-failure
# A file at a time, as the desktop tests: wine sessions beside each other
# slow each other past their patience.
node --test --test-concurrency=1 host/win32/tests/
