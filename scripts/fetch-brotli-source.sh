#!/usr/bin/env bash
# Fetches Brotli's source from the distribution's own source archive (checked
# against its signed index by apt) into the given folder, unless it is there.
# Usage: scripts/fetch-brotli-source.sh <folder>
set -euo pipefail
target="$1"
[ -f "$target/c/include/brotli/decode.h" ] && exit 0
. /etc/os-release
case "$ID" in
  debian) mirror=http://deb.debian.org/debian keyring=/usr/share/keyrings/debian-archive-keyring.gpg ;;
  ubuntu) mirror=http://archive.ubuntu.com/ubuntu keyring=/usr/share/keyrings/ubuntu-archive-keyring.gpg ;;
  *) echo "fetch-brotli-source: no source archive known for $ID" >&2; exit 1 ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial"
echo "deb-src [signed-by=$keyring] $mirror $VERSION_CODENAME main" > "$work/sources.list"
apt_options=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
(cd "$work" && apt-get "${apt_options[@]}" source --download-only brotli >/dev/null)
mkdir -p "$target"
tar -xzf "$work"/brotli_*.orig.tar.gz -C "$target" --strip-components=1
