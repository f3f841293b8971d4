#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the normal preset and runs every
# test. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default "$@"
