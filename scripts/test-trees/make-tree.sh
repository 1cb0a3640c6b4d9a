#!/usr/bin/env bash
# Makes a Debian tree from Debian's archive for the tests of the built
# package: Debian 13 (`trixie`: newer GTK, WebKitGTK, glibc, AppArmor 4 and
# Orca 48) or Debian's next release (`forky`: Orca 51). Kept between runs in
# $HOLLOWGATE_TREES (/var/cache/hollowgatedos-test unless set)/debian13 or
# /forky; each run brings its package lists up to date and installs AppArmor's
# tools and Orca in it, so that the package can be installed and played
# there, by sight and by ear. Run as root:
#   scripts/test-trees/make-tree.sh trixie|forky
# Where no tree can be had (no mmdebstrap, Debian's archive out of reach), it
# says so in one line and ends with status 75.
set -euo pipefail
cd "$(dirname "$0")/../.."
suite="$1"
# Debian 13's Chromium plays the page as Windows' web view shows it, with Orca 48.
readers_engine=()
case "$suite" in
  trixie)
    name=debian13
    readers_engine=(chromium)
    ;;
  forky) name=forky ;;
  *)
    echo "make-tree.sh: trixie or forky, not $suite" >&2
    exit 2
    ;;
esac
tree="${HOLLOWGATE_TREES:-/var/cache/hollowgatedos-test}/$name"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

cannot() {
  echo "$name: no $suite tree: $1" >&2
  exit 75
}

# The archive this machine's apt uses.
mirror="$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
  grep -m1 '/debian/$' || echo http://deb.debian.org/debian/)"
# A release still being made is published with a Release file that the
# archive renews less often than it says it is valid for.
apt_options=(-o Acquire::Check-Valid-Until=false)

command -v mmdebstrap >/dev/null || cannot "mmdebstrap is not installed"
if [ ! -x "$tree/usr/bin/apt-get" ]; then
  rm -rf "$tree.partial"
  mkdir -p "$(dirname "$tree")"
  # mount, for entering it with pivot_root; dbus, for a session bus there.
  unshare --mount --propagation private mmdebstrap --quiet --variant=minbase --dpkgopt=force-unsafe-io \
    --aptopt='Acquire::Check-Valid-Until "false"' --include=mount,dbus \
    "$suite" "$tree.partial" "$mirror" >"$log" 2>&1 ||
    cannot "mmdebstrap could not make one from $mirror ($(tail -n 1 "$log"))"
  sync --file-system "$tree.partial"
  mv "$tree.partial" "$tree"
fi

in_tree() {
  DEBIAN_FRONTEND=noninteractive scripts/enter-tree.sh "$tree" "$@"
}
# mmdebstrap leaves the machine's id empty, which a session bus refuses.
[ -s "$tree/etc/machine-id" ] || in_tree sh -c 'rm -f /etc/machine-id && dbus-uuidgen --ensure=/etc/machine-id'
in_tree apt-get "${apt_options[@]}" update -q >"$log" 2>&1 ||
  cannot "its package lists cannot be fetched from $mirror ($(tail -n 1 "$log"))"
# AppArmor's parser, which the package's scripts ask whether it reads the
# profile; Orca, which plays the game by ear there (with the keyboard tools
# it reads the keyboard's layout with, and the settings tool it keeps its
# own settings with).
in_tree apt-get "${apt_options[@]}" install -y -q --no-install-recommends apparmor orca x11-xkb-utils dconf-cli "${readers_engine[@]}" >"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
echo "$tree"
