#!/usr/bin/env bash
# Makes a Debian 13 tree from Debian's archive, kept between runs in
# $HOLLOWGATE_DEBIAN13_TREE (/var/cache/hollowgatedos-test/debian13 unless
# set), brings its package lists up to date and installs AppArmor's tools and
# Orca in it, so that the built package can be installed and played there, by
# sight and by ear, as on Debian 12. Run as root. Where no tree can be had (no
# debootstrap, Debian's archive out of reach), it says so in one line and ends
# with status 75.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree="${HOLLOWGATE_DEBIAN13_TREE:-/var/cache/hollowgatedos-test/debian13}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

cannot() {
  echo "debian13: no Debian 13 tree: $1" >&2
  exit 75
}

# The archive this machine's apt uses.
mirror="$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
  grep -m1 '/debian/$' || echo http://deb.debian.org/debian/)"

command -v debootstrap >/dev/null || cannot "debootstrap is not installed"
if [ ! -x "$tree/usr/bin/apt-get" ]; then
  rm -rf "$tree.partial"
  mkdir -p "$(dirname "$tree")"
  debootstrap --variant=minbase trixie "$tree.partial" "$mirror" >"$log" 2>&1 ||
    cannot "debootstrap could not make one from $mirror ($(tail -n 1 "$log"))"
  mv "$tree.partial" "$tree"
fi

in_tree() {
  DEBIAN_FRONTEND=noninteractive scripts/enter-tree.sh "$tree" "$@"
}
in_tree apt-get update -q >"$log" 2>&1 || cannot "its package lists cannot be fetched from $mirror ($(tail -n 1 "$log"))"
# AppArmor 4's parser, which the package's scripts ask whether it reads the
# profile; Orca, which plays the game by ear there (with the keyboard tools
# it reads the keyboard's layout with).
in_tree apt-get install -y -q --no-install-recommends apparmor orca x11-xkb-utils >"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
