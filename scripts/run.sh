#!/usr/bin/env bash
# Sets up a fresh machine, builds Veltrix and starts the calculator window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default
exec build/default/bin/veltrix "$@"
