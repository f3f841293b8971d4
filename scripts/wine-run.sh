#!/bin/sh
# Runs one Windows program of the build under Wine, in the build's prefix:
#   wine-run.sh <prefix> <program.exe> [arguments...]
# CTest starts every Windows test program through this (the toolchain's
# emulator). The prefix is made by scripts/wine-prefix.sh; a missing prefix
# is an error here rather than a slow, silent creation inside a test.
# When no server runs for the prefix (ctest started by hand), one is started
# with its services detached from our output, and it ends a while after the
# last program; scripts/wine-prefix.sh start/stop is the normal way.
set -eu
prefix=${1:?usage: wine-run.sh PREFIX PROGRAM [ARGS...]}
shift
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine-run: no Wine prefix in $prefix (run scripts/wine-prefix.sh start <build folder>)" >&2
  exit 125
fi
export WINEPREFIX="$prefix"
# "-all" also silences the launcher's note about the missing 32-bit Wine;
# set WINEDEBUG (for example +winhttp) to see more.
export WINEDEBUG="${WINEDEBUG:--all}"
# No installation dialogs for Mono and Gecko.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if wineserver -p30 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
