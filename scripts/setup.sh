#!/usr/bin/env bash
# Installs what the game needs to build, run and be tested on Debian or Ubuntu,
# and any further Debian packages named on the command line.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/release-packages.sh
packages=(
  "${release_packages[@]}"
  # a launcher that refuses user namespaces, for the desktop tests
  libseccomp-dev
  # wine to test the Windows build
  wine wine64
  # sanitizers and fuzzing
  clang libclang-rt-dev
  # tests: browser, desktop sessions (X11 and Wayland), the accessibility bus,
  # screenshots and what the program redraws, package checks
  chromium xvfb openbox xdotool x11-utils x11-xkb-utils wmctrl dbus dbus-x11 xauth imagemagick weston libxdamage-dev
  at-spi2-core python3-pyatspi
  # the screen reader a blind player plays with
  orca
  # the bench's programs
  libx11-dev libxtst-dev libbenchmark-dev
  desktop-file-utils appstream lintian
  # trees of Debian 13 and of Debian's next release to install and play the
  # package in, and a Debian 12 arm64 tree to build the arm64 program against
  # and to play its package in under emulation
  mmdebstrap arch-test qemu-user-static
  # showing where two builds that should be the same differ
  diffoscope-minimal
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# This machine may carry its own Node.js; take Debian's only where there is none.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

npm ci --no-audit --no-fund
# Debian packages no dotnet: the Windows build needs it to fetch Microsoft's
# WebView2 SDK from NuGet; everything else builds without it.
command -v dotnet >/dev/null ||
  echo "setup: no dotnet client, so the Windows build cannot fetch Microsoft's WebView2 SDK; get the .NET SDK from https://dotnet.microsoft.com/download" >&2
