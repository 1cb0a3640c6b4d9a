# Sourced from the project's folder: the version CMakeLists.txt gives.
version="$(sed -n 's/^project(hollowgatedos VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
