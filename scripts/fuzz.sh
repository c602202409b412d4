#!/usr/bin/env bash
# Fuzzes the Evaluate command for longer than CI does, with a fresh seed each
# time. New inputs collect in build-fuzz/corpus (the committed corpus in
# fuzz/corpus is only read); findings land in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [-- LIBFUZZER-OPTION...]
# e.g. scripts/fuzz.sh 3600 -- -jobs=4 -workers=4
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  seconds=$1
  shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

scripts/setup.sh
cmake --workflow --preset fuzz
mkdir -p build-fuzz/corpus build-fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec build-fuzz/bin/veltrix-fuzz -max_total_time="$seconds" -max_len=8192 -timeout=30 \
  -rss_limit_mb=4096 -dict=fuzz/veltrix.dict -artifact_prefix=build-fuzz/findings/ \
  -print_final_stats=1 "$@" build-fuzz/corpus fuzz/corpus
