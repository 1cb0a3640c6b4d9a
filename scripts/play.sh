#!/usr/bin/env bash
# Sets up, builds and starts the game. Run it as the user who plays: packages
# are installed with sudo where some are missing, and the game itself never
# runs with root's rights when the script was started through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  uid=$(id -u "$SUDO_USER")
  home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
  exec sudo -u "$SUDO_USER" env HOME="$home" DISPLAY="${DISPLAY:-}" WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}" \
    XDG_RUNTIME_DIR="/run/user/$uid" build/host/gtk/hollowgatedos
fi
exec build/host/gtk/hollowgatedos
