#!/usr/bin/env bash
# Renders the README's example plot, drawn by veltrix-cli from a sweep, into a
# PNG file (docs/plot.png unless a path is given). Needs no display.
# BUILD_DIR picks the build tree (default build/default, configured if new).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/default}
out=${1:-docs/plot.png}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target veltrix-cli
mkdir -p "$(dirname "$out")"

# Three curves and their legend; sin(x)/x has no value at 0, which leaves a
# gap, so the exit status is 1.
status=0
"$build/bin/veltrix-cli" -s x=-10:10:2000 --plot "$out" --plot-size 560x400 \
  "sin(x)" "sin(x)/x" "x/10-1" || status=$?
[ "$status" -le 1 ] || exit "$status"
echo "Wrote $out"
