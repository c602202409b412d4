#!/usr/bin/env bash
# Sets up a fresh machine, builds Veltrix and runs every test through CTest:
# the optimised build; then the Python module's tests (pytest) on that
# build; then the Debian packages, built and checked
# (scripts/check-package.sh); then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the engine, command,
# sweep and libveltrix threads tests under ThreadSanitizer; then a bounded, repeatable fuzzing
# run of the Evaluate command. Stages may be named to run only those:
#   scripts/test.sh [default] [python] [package] [asan] [tsan] [fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(default python package asan tsan fuzz)
for stage in "${stages[@]}"; do
  case "$stage" in
    default | python | package | asan | tsan | fuzz) ;;
    *) echo "unknown stage: $stage (default, python, package, asan, tsan or fuzz)" >&2; exit 2 ;;
  esac
done

# The fuzzing run of CI: one seed and one count of runs, so that a run
# repeats; any crash, sanitizer report, timeout or leak fails it.
fuzz_runs=100000
bounded_fuzz() {
  cmake --workflow --preset fuzz
  local work findings log
  work=$(mktemp -d)  # new inputs go here, never into the committed corpus
  findings=build-fuzz/findings
  log=build-fuzz/fuzz-ci.log
  mkdir -p "$findings"
  trap 'rm -rf "$work"' RETURN
  echo "Fuzzing the Evaluate command: $fuzz_runs runs, seed 1"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      build-fuzz/bin/veltrix-fuzz -seed=1 -runs="$fuzz_runs" -max_len=8192 -timeout=30 \
      -rss_limit_mb=4096 -max_total_time=1200 -dict=fuzz/veltrix.dict \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" fuzz/corpus >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "The fuzzer found a fault; its input is in $findings/" >&2
    return 1
  fi
  grep -E '^(Done|stat::)' "$log" || true
}

# The module's tests by Debian's python3 (the one it is built for), over the
# default build, built first when the stage runs alone. Nothing is written
# into the source tree.
python_tests() {
  cmake --preset default >/dev/null
  cmake --build --preset default
  PYTHONDONTWRITEBYTECODE=1 VELTRIX_BUILD_DIR=build/default \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python
}

# Every name in ctest's list reads as text: a parameterised case with
# neither a PrintTo nor a plain index shows its bytes or a GetParam comment.
readable_test_names() {
  local unreadable
  unreadable=$(ctest --test-dir build/default -N | grep -E 'byte object <|# (GetParam|TypeParam)' || true)
  [ -z "$unreadable" ] && return 0
  echo "$unreadable" | head -n 20
  echo "These test names are unreadable: give their cases a PrintTo (and no name generator)" >&2
  return 1
}

scripts/setup.sh
for stage in "${stages[@]}"; do
  case "$stage" in
    # One command a line: set -e does not end the script at a failure on
    # the left of &&, so a failed stage would pass as the next one's status.
    default)
      cmake --workflow --preset default
      readable_test_names
      ;;
    python) python_tests ;;
    package) scripts/check-package.sh ;;
    asan) cmake --workflow --preset asan ;;
    tsan) cmake --workflow --preset tsan ;;
    fuzz) bounded_fuzz ;;
  esac
done
