#!/usr/bin/env bash
# Makes a release of the last commit in dist/: the Debian packages for amd64
# and arm64, each with the .buildinfo that names the packages it was built
# with, the Windows installer, a source archive of the commit, and
# SHA256SUMS of them all (HOLLOWGATE_ARM64=0 leaves the arm64 package out,
# where no arm64 tree can be had: it asks for root through sudo). The
# builds are reproducible: anyone who builds the same commit with this script
# gets the same sums (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the work tree has changes that are not committed; a release is made of a commit" >&2
  exit 1
fi
. scripts/reproducible-build.sh
scripts/setup.sh
scripts/build.sh
scripts/package.sh
scripts/build-windows.sh
. scripts/version.sh
published=("build/hollowgatedos_${version}_amd64.deb" "build/hollowgatedos_${version}_amd64.buildinfo"
  "build-windows/host/win32/HollowgateDOS-${version}-setup.exe")
if [ "${HOLLOWGATE_ARM64:-1}" != 0 ]; then
  scripts/build-arm64.sh
  published+=("build-arm64/hollowgatedos_${version}_arm64.deb" "build-arm64/hollowgatedos_${version}_arm64.buildinfo")
fi
rm -rf dist
mkdir dist
cp "${published[@]}" dist/
git archive --format=tar --prefix="hollowgatedos-${version}/" HEAD | gzip -9n > "dist/hollowgatedos-${version}.tar.gz"
(cd dist && sha256sum -- *.deb *.buildinfo *.exe *.tar.gz > SHA256SUMS)
cat dist/SHA256SUMS
