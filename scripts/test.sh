#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the normal preset and runs every
# test, then builds the Windows program (windows preset) and runs its tests
# under Wine in the build's own prefix (scripts/wine-prefix.sh). Arguments go
# to both CTest runs. Prints how long each part took, and ends with the
# summaries of both suites; fails when either suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."

part_start=$SECONDS
timings=()
part() { # name: records the time since the last call
  timings+=("$(printf '%-16s %4d s' "$1" $((SECONDS - part_start)))")
  part_start=$SECONDS
}
report() {
  echo "== time taken"
  printf '  %s\n' "${timings[@]}"
}
trap report EXIT

./scripts/install-deps.sh
part "install"

cmake --preset default
cmake --build --preset default
part "linux build"
linux_rc=0
ctest --preset default "$@" || linux_rc=$?
part "linux tests"

cmake --preset windows
cmake --build --preset windows
part "windows build"
windows_rc=0
./scripts/wine-prefix.sh run build-windows ctest --preset windows "$@" || windows_rc=$?
part "windows tests"

[ $linux_rc -eq 0 ] || echo "test.sh: the Linux suite failed" >&2
[ $windows_rc -eq 0 ] || echo "test.sh: the Windows suite failed" >&2
[ $linux_rc -eq 0 ] && [ $windows_rc -eq 0 ]
