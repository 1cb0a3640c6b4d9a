#!/usr/bin/env bash
# Sets up, builds and runs every test suite: host unit tests (also under
# sanitizers), a short run of each fuzz target, page tests in headless
# Chromium, desktop and fault tests of the built program under Xvfb, the
# Debian package installed, played and removed again, and the Windows build
# tested under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure
scripts/sanitize.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
npm test
(cd build && cpack -G DEB)
node --test host/packaging/
scripts/test-windows.sh
