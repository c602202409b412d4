#!/usr/bin/env bash
# Builds the release tree (build/release: Release, prefix /usr, no tests or
# benchmarks) and writes the Debian package with CPack into build/package/.
# The package's path is the last line printed:
#   sudo apt install "$(scripts/package.sh | tail -n 1)"
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
rm -f build/package/*.deb  # so that the path printed is this build's package
cmake --workflow --preset release

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=$(pwd)/build/package/veltrix_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }
echo "$deb"
