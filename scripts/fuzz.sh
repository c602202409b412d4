#!/usr/bin/env bash
# Fuzzes the Evaluate command for longer than CI does, with a fresh seed each
# time. New inputs collect in build-fuzz/corpus (the committed corpus in
# fuzz/corpus is only read); findings land in build-fuzz/findings/, and the
# logs of parallel jobs in build-fuzz/.
#   scripts/fuzz.sh [SECONDS] [-- LIBFUZZER-OPTION...]
# e.g. scripts/fuzz.sh 3600 -- -jobs=4 -workers=4
# A finding is replayed with build-fuzz/bin/veltrix-fuzz FILE; once the fault
# is mended, copy FILE into fuzz/corpus so that every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=600
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  seconds=$1
  shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi

scripts/setup.sh
cmake --workflow --preset fuzz
mkdir -p build-fuzz/corpus build-fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build-fuzz
exec "$root/build-fuzz/bin/veltrix-fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=30 \
  -rss_limit_mb=4096 -dict="$root/fuzz/veltrix.dict" -artifact_prefix="$root/build-fuzz/findings/" \
  -print_final_stats=1 "$@" "$root/build-fuzz/corpus" "$root/fuzz/corpus"
