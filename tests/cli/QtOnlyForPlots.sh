#!/usr/bin/env bash
# veltrix-cli loads Qt only for a picture: a call without --plot maps no Qt
# library (the dynamic loader's own list of what it loads, beside the C
# library as a control), a call with --plot loads them through the plug-in.
#   tests/cli/QtOnlyForPlots.sh VELTRIX_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | sed -n 's/.*calling init: //p'; }

plain=$(loaded "$cli" 1+1)
grep -q 'libc\.so' <<<"$plain" || { echo "the loader's list is empty: $plain" >&2; exit 1; }
if grep -q 'libQt' <<<"$plain"; then
  printf 'veltrix-cli 1+1 loads Qt:\n%s\n' "$plain" >&2
  exit 1
fi
plotted=$(loaded "$cli" -s x=0:1:4 --plot "$work/p.png" "x^2")
grep -q 'libQt6Gui' <<<"$plotted" || { printf 'a plot loads no Qt:\n%s\n' "$plotted" >&2; exit 1; }
[ -s "$work/p.png" ] || { echo "no picture was written" >&2; exit 1; }
