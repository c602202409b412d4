#!/usr/bin/env bash
# Builds the Debian packages of debian/ the Debian way, with
# dpkg-buildpackage -us -uc -b (binary packages, unsigned; the tests are the
# test command's, not the package build's), in a copy of the source tree as
# it stands (tracked files and new ones git does not ignore) under
# build/package/. The packages, their debug symbols (.ddeb) and the .changes
# file stay in build/package/; the paths of the packages are the last lines
# printed, one a line:
#   sudo apt install $(scripts/package.sh | grep '\.deb$')
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
out=$(pwd)/build/package
version=$(dpkg-parsechangelog -S Version)
source=$out/veltrix-${version%-*}
rm -rf "$out"
mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do
    [ -e "$file" ] && printf '%s\0' "$file"
  done | xargs -0 cp --parents -t "$source"

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
(cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b)
rm -rf "$source"

shopt -s nullglob
packages=("$out"/*.deb "$out"/*.ddeb)
[ ${#packages[@]} -gt 0 ] || { echo "no package in $out" >&2; exit 1; }
printf '%s\n' "${packages[@]}"
