#!/usr/bin/env bash
# Installs the library's two components of the build tree BUILD into a
# scratch root, then builds and runs examples/ against them.
#   tests/api/ExamplesFromInstall.sh BUILD PREFIX
set -euo pipefail
build=$1 prefix=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for component in library development; do
  DESTDIR=$root cmake --install "$build" --component "$component" >/dev/null
done
"$(dirname "$0")/../../scripts/check-examples.sh" "$root" "$prefix"
