# Sourced: the Debian packages this machine builds a release with, which
# scripts/setup.sh installs and the amd64 .buildinfo names.
release_packages=(
  # the Linux program and its unit tests
  cmake g++ pkg-config git libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libgtest-dev
  # the Windows program and its installer (its side picture drawn from the icon)
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis librsvg2-bin imagemagick
  # console faces, put inside the page by the build
  fonts-unifont fonts-dotgothic16 python3-fonttools python3-brotli
  # the Debian packages
  dpkg-dev
  # the arm64 program
  g++-aarch64-linux-gnu
)
