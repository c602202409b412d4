#!/usr/bin/env bash
# Builds examples/ out of tree against a libveltrix installed under ROOT (a
# DESTDIR, or packages unpacked there) at PREFIX (default /usr): once through
# pkg-config and its Makefile, once through CMake's find_package; then runs
# both programs and checks what they print.
#   scripts/check-examples.sh ROOT [PREFIX]
set -euo pipefail
root=$(cd "$1" && pwd)
prefix=${2:-/usr}
src=$(cd "$(dirname "$0")/../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pc=$(find "$root$prefix" -name veltrix.pc -print -quit)
library=$(find "$root$prefix" -name 'libveltrix.so.0' -print -quit)
[ -n "$pc" ] || { echo "no veltrix.pc under $root$prefix" >&2; exit 1; }
[ -n "$library" ] || { echo "no libveltrix.so.0 under $root$prefix" >&2; exit 1; }
export LD_LIBRARY_PATH=$(dirname "$library")
# A library built with a sanitizer (the asan stage's) needs its run-time
# loaded first in the programs, which are built without it.
runtime=$(readelf -d "$library" | sed -n 's/.*Shared library: \[\(lib[at]san\.so[^]]*\)\].*/\1/p')
preload=
[ -z "$runtime" ] || preload=$(gcc -print-file-name="$runtime")
run() { if [ -n "$preload" ]; then LD_PRELOAD=$preload "$@"; else "$@"; fi; }

# The programs of one build: the expected lines, the statuses and the caret.
check() {
  local dir=$1 out status
  out=$(run "$dir/veltrix-evaluate" "1/x + sqrt(x)" 4 0) && status=0 || status=$?
  [ "$status" -eq 1 ] || { echo "$dir: veltrix-evaluate gave status $status" >&2; return 1; }
  [ "$out" = "$(printf 'x = 4: 2.250000\nx = 0: 0.000000  (Division by zero)')" ] ||
    { printf '%s: veltrix-evaluate printed:\n%s\n' "$dir" "$out" >&2; return 1; }
  out=$(run "$dir/veltrix-evaluate" "2*(1+" 2>&1) && status=0 || status=$?
  [ "$status" -eq 3 ] && [ "$out" = "$(printf '2*(1+\n     ^ Factor expected\n     ^ Expected : )')" ] ||
    { printf '%s: veltrix-evaluate of a bad text (status %s):\n%s\n' "$dir" "$status" "$out" >&2; return 1; }
  out=$(run "$dir/veltrix-table" "z*z" 4)
  [ "$(printf '%s\n' "$out" | sed -n 2p)" = "$(printf '0.000 + 1.000 * i\t-1.000000 + 0.000000 * i')" ] ||
    { printf '%s: veltrix-table printed:\n%s\n' "$dir" "$out" >&2; return 1; }
}

mkdir "$work/pkg-config"
PKG_CONFIG_LIBDIR=$(dirname "$pc") PKG_CONFIG_SYSROOT_DIR=$root \
  make --no-print-directory -s -C "$work/pkg-config" -f "$src/Makefile" VPATH="$src"
check "$work/pkg-config"

cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$root$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
check "$work/cmake"
echo "examples built and run against $root$prefix"
