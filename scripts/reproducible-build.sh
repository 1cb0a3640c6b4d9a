# Sourced by the build scripts, so that a build states nothing of when, where
# or by whom it was made: every time stamp is the last commit's
# (SOURCE_DATE_EPOCH, which fontTools, dpkg-deb, CPack and the compilers'
# tools honour), unless it is set already; in a source archive made by
# git archive, the commit time it carries in scripts/source-date-epoch.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || cat scripts/source-date-epoch)"
fi
export SOURCE_DATE_EPOCH
# Locale and time zone reach file lists and dates in some tools, and the
# umask the modes of what is packed (CPack makes its folders with it).
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
