#!/usr/bin/env bash
# Builds the Debian package from a Release build in ${ORVANE_PACKAGE_BUILD_DIR:-build-package} and
# prints the path of the .deb (orvane_<version>_<arch>.deb in that folder).
#
#   scripts/package.sh
#
# Compiler and linker flags are Debian's (dpkg-buildflags with all hardening: -O2, fortified
# functions, stack protector, read-only relocations bound at start); the Release type adds NDEBUG
# only. (At -O3, GCC 12 wrongly warns of overlapping copies in std::string's operator+, which
# -Werror turns into an error.)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ORVANE_PACKAGE_BUILD_DIR:-$root/build-package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given on every configure, not through the environment, which CMake reads only once per folder.
options=(-DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF
         -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
         -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
         -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
         # cpack installs what the package holds without building everything else first.
         -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
[ -z "${ORVANE_WERROR:-}" ] || options+=(-DORVANE_WERROR="$ORVANE_WERROR")
cmake -S "$root" -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build_dir" --target orvane_package_contents --parallel "$(nproc)" >&2

# A package left from an earlier run must not be taken for this one.
rm -f "$build_dir"/orvane_*.deb
(cd "$build_dir" && cpack -G DEB >&2)
deb=$(find "$build_dir" -maxdepth 1 -name 'orvane_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package.sh: cpack wrote no package" >&2; exit 1; }
echo "$deb"
