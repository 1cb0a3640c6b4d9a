#!/usr/bin/env bash
# Runs a Windows program under wine in the build's own prefix (set
# WINEPREFIX; scripts/test-windows.sh does), without wine's own chatter.
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
