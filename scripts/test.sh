#!/usr/bin/env bash
# Sets up a fresh machine, builds Veltrix and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset default
