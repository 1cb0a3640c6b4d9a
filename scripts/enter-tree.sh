#!/usr/bin/env bash
# Runs a command inside a Debian tree as a system of its own: a private
# mount namespace whose root is the tree (pivot_root, not chroot, under which
# the kernel refuses user namespaces and so WebKit's sandbox), with its own
# /proc, and this machine's /dev, /sys and /tmp (where the X display's and
# the test's sockets are). Run as root:
#   scripts/enter-tree.sh TREE COMMAND [ARGUMENT...]
set -euo pipefail
tree="$(realpath "$1")"
shift
exec unshare --mount --pid --fork --kill-child --propagation private -- /bin/sh -c '
  set -e
  tree="$1"
  shift
  mount --bind "$tree" "$tree"
  mount -t proc proc "$tree/proc"
  mount --rbind /dev "$tree/dev"
  mount --rbind /sys "$tree/sys"
  mount --bind /tmp "$tree/tmp"
  [ -e "$tree/etc/resolv.conf" ] || : >"$tree/etc/resolv.conf"
  mount --bind /etc/resolv.conf "$tree/etc/resolv.conf"
  cd "$tree"
  mkdir -p .old-root
  pivot_root . .old-root
  cd /
  umount --lazy /.old-root
  # Not exec: this root shell stays the namespace'"'"'s first process, so its
  # end (the entry killed) ends everything inside, even a command that has
  # changed its user, which loses the parent-death signal.
  "$@"
' enter "$tree" "$@"
