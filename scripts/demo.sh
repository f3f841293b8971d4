#!/usr/bin/env bash
# The installer's main job on this machine, against a local content host.
#
# Installs the Debian packages, builds (preset default), then prepares
# demo-out/ (and writes nothing outside it):
#   - a throwaway CA, a certificate for 127.0.0.1/localhost and nginx on a free
#     loopback port serving the manifest (sections "free" and "free-x86"),
#   - the framework-installer peer and the demo product installer, both signed
#     with a throwaway code-signing CA; the product installer padded to over
#     400 MiB so that it is fetched in parallel ranges,
#   - a fresh machine folder, a profile folder of its own (its Downloads
#     folder gets the installers) and a copy of the program whose skin trusts
#     the two CAs and points at the host,
# and starts reelwright-setup. With a display it shows the windows; without
# one it runs under Xvfb, clicks through the flow and saves a screenshot of
# every step. Everything it started is stopped at the end, on error and on
# Ctrl+C.
#
#
# With --windows it does the same with the Windows program under Wine
# (tools/e2e/rwwindemo.py): builds the windows preset, prepares a Wine prefix
# of its own in demo-out-windows/, trusts the content host's CA there, serves
# the Windows demo installers (signed with Authenticode) at
# https://localhost:<port>, runs reelwright-setup.exe under Wine and checks
# the product in the prefix's C:\Program Files, the uninstall entry in the
# prefix's registry and the downloaded file against the served one. While
# the Windows program does not build yet, it says so and exits non-zero.
#
#   ./scripts/demo.sh                  # set up, build, run
#   ./scripts/demo.sh --windows        # the same with the Windows program under Wine
#   RW_DEMO_SIZE_MIB=600 ./scripts/demo.sh   # another size of the product installer
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="$root/demo-out"
size_mib="${RW_DEMO_SIZE_MIB:-420}"
[[ "$size_mib" =~ ^[0-9]+$ ]] || { echo "demo: RW_DEMO_SIZE_MIB must be a number of MiB" >&2; exit 2; }
windows=0
case "${1:-}" in
  "") ;;
  --windows) windows=1 ;;
  *) echo "usage: demo.sh [--windows]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

# The run's helper stops nginx, Xvfb, Wine and the program itself; this covers
# the case where the helper is killed before it could.
py_pid=""
cleanup() {
  if [ -n "$py_pid" ] && kill -0 "$py_pid" 2>/dev/null; then
    kill -TERM "$py_pid" 2>/dev/null || true
    wait "$py_pid" 2>/dev/null || true
  fi
  tools/contenthost/contenthost.sh stop "$out/host" >/dev/null 2>&1 || true
  if [ $windows = 1 ] && [ -d "$out/wine" ]; then
    ./scripts/wine-prefix.sh stop "$out" >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ $windows = 1 ]; then
  out="$root/demo-out-windows"
  cmake --preset windows >/dev/null
  targets=(rw_signed_tools rw_skin)
  # The program's target exists once app/ builds for Windows (RW_BUILD_APP).
  if ninja -C build-windows -t targets all 2>/dev/null | grep -E '(^|/)reelwright-setup_signed:' >/dev/null; then
    targets+=(reelwright-setup_signed)
  else
    echo "demo --windows: reelwright-setup.exe is not part of the Windows build yet (the toolkit" \
      "and ui/ do not compile for Windows so far; RW_BUILD_APP is OFF in the windows preset)." >&2
  fi
  cmake --build --preset windows --parallel 2 --target "${targets[@]}"
  # The screen helpers of the unattended run are X programs of the Linux build.
  cmake --preset default >/dev/null
  cmake --build --preset default --parallel 2 --target rw-screenshot rw-xwindows
  python3 tools/e2e/rwwindemo.py "$out" build-windows build/bin "$root" $((size_mib * 1024 * 1024)) &
  py_pid=$!
  set +e
  wait "$py_pid"
  rc=$?
  set -e
  py_pid=""
  case "$rc" in
    0) echo "demo --windows: done. Everything it made is in $out" ;;
    3) echo "demo --windows: the Windows program is not built yet; nothing was installed." >&2 ;;
    *) echo "demo --windows: failed (code $rc); logs: $out/program.log, $out/host/error.log" >&2 ;;
  esac
  exit "$rc"
fi
cmake --preset default >/dev/null
# Build what the demo runs.
cmake --build --preset default --parallel 2 --target \
  reelwright-setup rw-signtool rw-demo-setup rw-framework-peer rw-screenshot rw_skin


python3 tools/e2e/rwe2e.py demo "$out" build/bin "$root" $((size_mib * 1024 * 1024)) &
py_pid=$!
set +e
wait "$py_pid"
rc=$?
set -e
py_pid=""
case "$rc" in
  0) echo "demo: done. Everything it made is in $out" ;;
  3) echo "demo: a piece the demo needs is missing; see the message above." ;;
  *) echo "demo: failed (code $rc); logs: $out/program.log, $out/host/error.log" >&2 ;;
esac
exit "$rc"
