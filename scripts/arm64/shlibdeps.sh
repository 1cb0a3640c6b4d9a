#!/usr/bin/env bash
# Prints the Debian dependencies of an arm64 program as the arm64 system in
# TREE finds them: dpkg-shlibdeps run inside it (under qemu-user), where the
# libraries and their symbols files are that system's own. Asks for root
# through sudo.
#   scripts/arm64/shlibdeps.sh TREE PROGRAM
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
tree="$(realpath "$1")"
program="$(realpath "$2")"
work="$(mktemp -d "$tree/tmp/hollowgate-shlibdeps.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps reads the package it works for from a source package's control file.
mkdir "$work/debian"
printf 'Source: hollowgatedos\n\nPackage: hollowgatedos\nArchitecture: arm64\n' >"$work/debian/control"
cp "$program" "$work/program"
found="$(chroot "$tree" sh -c 'cd "$1" && dpkg-shlibdeps -O -e program' shlibdeps "/tmp/${work##*/}")"
depends="$(sed -n 's/^shlibs:Depends=//p' <<<"$found")"
if [ -z "$depends" ]; then
  echo "shlibdeps: dpkg-shlibdeps found no dependencies: $found" >&2
  exit 1
fi
echo "$depends"
