#!/usr/bin/env bash
# Renders the calculator window into PNG files: after a sample evaluation
# (docs/screenshot.png unless a path is given) and with the progress panel of
# a long evaluation (docs/progress.png unless a second path is given); under
# Xvfb when xvfb-run is installed, otherwise on Qt's offscreen platform.
# BUILD_DIR picks the build tree (default build/default, configured if new).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshot.png}
progress_out=${2:-docs/progress.png}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target veltrix-screenshot
mkdir -p "$(dirname "$out")" "$(dirname "$progress_out")"

shoot() {
  local shot=("$build/bin/veltrix-screenshot" "$@")
  if command -v xvfb-run >/dev/null 2>&1; then
    env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 640x480x24" "${shot[@]}"
  else
    QT_QPA_PLATFORM=offscreen "${shot[@]}"
  fi
}
shoot "$out"
echo "Wrote $out"
shoot --progress "$progress_out"
echo "Wrote $progress_out"
