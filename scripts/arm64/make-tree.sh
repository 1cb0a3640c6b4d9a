#!/usr/bin/env bash
# Makes a Debian 12 arm64 system from Debian's archive, kept between runs in
# $HOLLOWGATE_ARM64_TREE (/var/cache/hollowgatedos-build/debian12-arm64 unless
# set): the sysroot the arm64 build compiles and links against, the system
# whose own dpkg-shlibdeps names the arm64 package's dependencies, and where
# the test run installs and plays that package. Its programs run here under
# qemu-user, which this registers with the kernel for arm64 programs where it
# is not. Prints the tree's path. Asks for root through sudo. Where no tree
# can be had (no mmdebstrap or qemu-user, no binfmt_misc, Debian's archive
# out of reach), it says so in one line and ends with status 75.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=HOLLOWGATE_ARM64_TREE "$0" "$@"
fi
tree="${HOLLOWGATE_ARM64_TREE:-/var/cache/hollowgatedos-build/debian12-arm64}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

. "$(dirname "$0")/tree-packages.sh"

cannot() {
  echo "arm64: no Debian 12 arm64 tree: $1" >&2
  exit 75
}

command -v mmdebstrap >/dev/null || cannot "mmdebstrap is not installed"
command -v qemu-aarch64-static >/dev/null || cannot "qemu-user-static is not installed"

# The kernel hands arm64 programs to qemu-user; with the F flag it keeps the
# interpreter open, so that it also serves inside the tree.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>"$log" || cannot "binfmt_misc cannot be mounted ($(tail -n 1 "$log"))"
fi
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  cat /usr/lib/binfmt.d/qemu-aarch64.conf >"$binfmt/register" 2>"$log" ||
    cannot "qemu-user cannot be registered for arm64 programs ($(tail -n 1 "$log"))"
fi
grep -qx 'enabled' "$binfmt/qemu-aarch64" && grep -q '^flags: .*F' "$binfmt/qemu-aarch64" ||
  cannot "arm64 programs are handed to qemu-user disabled or without the F flag ($binfmt/qemu-aarch64)"

# The archive this machine's apt uses.
mirror="$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
  grep -m1 '/debian/$' || echo http://deb.debian.org/debian/)"

if [ ! -x "$tree/usr/bin/dpkg-shlibdeps" ]; then
  rm -rf "$tree.partial"
  mkdir -p "$(dirname "$tree")"
  included="$(
    IFS=,
    echo "${tree_packages[*]}"
  )"
  # Its mounts inside the tree stay in a namespace of its own, gone with it
  # even where it is killed. dpkg does not sync each file it unpacks (the
  # tests beside it would wait on the disk); the tree is synced once, whole.
  unshare --mount --propagation private mmdebstrap --quiet --arch=arm64 --variant=minbase --dpkgopt=force-unsafe-io \
    --include="$included" bookworm "$tree.partial" "$mirror" >"$log" 2>&1 ||
    cannot "mmdebstrap could not make one from $mirror ($(tail -n 1 "$log"))"
  sync --file-system "$tree.partial"
  rm -rf "$tree"
  mv "$tree.partial" "$tree"
fi
# A library's development link that names its target from the system's root
# (zlib's) leads nowhere from outside the tree: CMake would take the static
# archive beside it instead and link it in. Made relative, it leads to the
# same file from both sides.
while IFS= read -r -d '' link; do
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$tree$(readlink "$link")")" "$link"
done < <(find "$tree/usr/lib/aarch64-linux-gnu" -type l -name '*.so' -lname '/*' -print0)
echo "$tree"
