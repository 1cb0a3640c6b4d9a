# Sourced: what the arm64 build needs in its tree, and what dpkg-shlibdeps
# needs to read the program; the tree's .buildinfo names them as built with.
tree_packages=(libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libgtest-dev libstdc++-12-dev libc6-dev dpkg-dev binutils)
