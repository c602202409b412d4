#!/usr/bin/env bash
# Renders the calculator window after a sample evaluation into a PNG file
# (docs/screenshot.png unless a path is given): under Xvfb when xvfb-run is
# installed, otherwise on Qt's offscreen platform.
# BUILD_DIR picks the build tree (default build/default, configured if new).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshot.png}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target veltrix-screenshot
mkdir -p "$(dirname "$out")"

shot=("$build/bin/veltrix-screenshot" "$out")
if command -v xvfb-run >/dev/null 2>&1; then
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 640x480x24" "${shot[@]}"
else
  QT_QPA_PLATFORM=offscreen "${shot[@]}"
fi
echo "Wrote $out"
