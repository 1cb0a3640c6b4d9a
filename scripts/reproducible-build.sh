# Sourced by the build scripts, so that a build states nothing of when, where
# or by whom it was made: every time stamp is the last commit's
# (SOURCE_DATE_EPOCH, which fontTools, dpkg-deb, CPack and the compilers'
# tools honour), unless it is set already; in a source archive made by
# git archive, the commit time it carries in scripts/source-date-epoch. A
# tree with neither (a copy without its history) takes the release date.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || true)"
fi
if [ -z "$SOURCE_DATE_EPOCH" ]; then
  SOURCE_DATE_EPOCH="$(cat scripts/source-date-epoch)"
  if ! [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]]; then
    release_date="$(sed -n 's/^set(HOLLOWGATE_RELEASE_DATE "\([0-9-]*\)")$/\1/p' CMakeLists.txt)"
    SOURCE_DATE_EPOCH="$(date -u -d "$release_date 12:00" +%s)"
    echo "reproducible-build: no git history and no commit time in scripts/source-date-epoch; every time stamp is the release date, $release_date 12:00 UTC (set SOURCE_DATE_EPOCH to choose another)" >&2
  fi
fi
if ! [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]]; then
  echo "reproducible-build: SOURCE_DATE_EPOCH must be a time in seconds since 1970, not '$SOURCE_DATE_EPOCH'" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH
# Locale and time zone reach file lists and dates in some tools, and the
# umask the modes of what is packed (CPack makes its folders with it).
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
