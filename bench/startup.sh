#!/usr/bin/env bash
# Start-up of veltrix-cli beside bc: `veltrix-cli 1+1` and `bc -l` given
# "1+1" (in a file it reads), each timed as a whole process by hyperfine, 40
# runs after 3 to warm up; prints the two medians and their ratio, and the
# libraries veltrix-cli loaded for the call (no Qt one without --plot).
#   bench/startup.sh [VELTRIX_CLI]   (default: build/default/bin/veltrix-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/default/bin/veltrix-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '1+1\n' >"$work/input"

# Without a shell between (-N): bc reads the file, then standard input,
# which hyperfine closes, and ends.
hyperfine -N --runs 40 --warmup 3 --style basic --export-json "$work/times.json" \
  -n "veltrix-cli 1+1" "$cli 1+1" \
  -n "bc -l" "bc -l $work/input"
python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
cli, bc = results["veltrix-cli 1+1"], results["bc -l"]
print(f"medians of 40 runs: veltrix-cli 1+1 {cli:.2f} ms, bc -l {bc:.2f} ms, ratio {cli / bc:.2f}")
PY
echo "libraries veltrix-cli 1+1 loads:"
LD_DEBUG=libs "$cli" 1+1 2>&1 >/dev/null | sed -n 's/.*calling init: //p' | sort -u
