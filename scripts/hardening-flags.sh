# Sourced by the build scripts: Debian's hardening flags for the architecture
# in DEB_HOST_ARCH (this machine's where unset) in $cxxflags and $ldflags,
# where dpkg-buildflags is there.
cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
fi
