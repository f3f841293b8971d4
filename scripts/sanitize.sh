#!/usr/bin/env bash
# Configures, builds and tests under a sanitizer preset:
#   scripts/sanitize.sh asan|tsan [ctest arguments]
# asan is AddressSanitizer with UndefinedBehaviorSanitizer, tsan is
# ThreadSanitizer; the tree is build-asan/ or build-tsan/. The packages come
# from scripts/install-deps.sh. ccache is used when it is installed, and
# JOBS sets the build's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 asan|tsan [ctest arguments]" >&2; exit 2; }
[ $# -ge 1 ] || usage
preset=$1
shift
case "$preset" in
  asan|tsan) ;;
  *) usage ;;
esac

configure=(cmake --preset "$preset")
if command -v ccache >/dev/null 2>&1; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
"${configure[@]}"
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}"
ctest --preset "$preset" "$@"
