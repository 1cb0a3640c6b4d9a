#!/usr/bin/env bash
# Sets up, builds and runs every test suite: host unit tests, page tests in
# headless Chromium, and desktop tests of the built program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure
npm test
