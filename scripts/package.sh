#!/usr/bin/env bash
# Makes the Debian package of the Linux build in build/ and its .buildinfo,
# which records this machine's packages that a release is built with.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/reproducible-build.sh
. scripts/release-packages.sh
. scripts/version.sh
(cd build && cpack -G DEB)
scripts/buildinfo.sh "build/hollowgatedos_${version}_amd64.deb" /var/lib/dpkg "${release_packages[@]}"
