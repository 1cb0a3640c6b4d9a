#!/usr/bin/env bash
# Writes beside a .deb its .buildinfo, in Debian's own form (dpkg-genbuildinfo):
# the .deb's sums and the version of every package that built it, as the
# building system's dpkg database (ADMINDIR) holds them, with all they depend
# on, so that a verifier can set up the same system again (see README).
#   scripts/buildinfo.sh DEB ADMINDIR BUILD-DEPENDS...
# The build scripts call it with SOURCE_DATE_EPOCH set, which it records.
set -euo pipefail
deb="$(realpath "$1")"
admindir="$2"
shift 2
field() { dpkg-deb --field "$deb" "$1"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
# dpkg-genbuildinfo reads a source package's description of itself: the one
# CPack's package would have.
cat >"$work/debian/control" <<CONTROL
Source: $(field Package)
Maintainer: $(field Maintainer)
Build-Depends: $(printf '%s, ' "$@" | sed 's/, $//')

Package: $(field Package)
Architecture: $(field Architecture)
Description: $(field Description | head -n 1)
CONTROL
cat >"$work/debian/changelog" <<CHANGELOG
$(field Package) ($(field Version)) unstable; urgency=medium

  * Built from its commit.

 -- $(field Maintainer)  $(date -u -R -d "@${SOURCE_DATE_EPOCH:?}")
CHANGELOG
echo "$(basename "$deb") $(field Section) $(field Priority)" >"$work/debian/files"
(cd "$work" && dpkg-genbuildinfo --build=binary --admindir="$admindir" -u"$(dirname "$deb")" \
  -O"${deb%.deb}.buildinfo")
