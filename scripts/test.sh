#!/usr/bin/env bash
# Sets up, builds and runs every test suite: host unit tests, page tests in
# headless Chromium, desktop tests of the built program under Xvfb, and the
# Debian package installed, played and removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure
npm test
(cd build && cpack -G DEB)
node --test host/packaging/
