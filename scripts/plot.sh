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

# Both parts of a complex function; ln(0) at the first point leaves a gap,
# so the exit status is 1.
status=0
"$build/bin/veltrix-cli" -c -s x=0:6:1500 --plot "$out" --plot-size 560x400 \
  "exp(x*i*2)*ln(x)" || status=$?
[ "$status" -le 1 ] || exit "$status"
echo "Wrote $out"
