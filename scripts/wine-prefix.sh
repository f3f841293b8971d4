#!/usr/bin/env bash
# The Wine prefix the Windows tests run in, inside the Windows build folder:
#
#   wine-prefix.sh start <build folder>   prepare the prefix, then start its
#                                         server and services
#   wine-prefix.sh stop <build folder>    stop them
#   wine-prefix.sh trust <build folder> <cert.pem>...
#                                         add CA certificates to the prefix's
#                                         LocalMachine ROOT store
#   wine-prefix.sh forget <build folder> <cert.pem>...
#                                         remove them from it again
#   wine-prefix.sh run <build folder> <command>...
#                                         start, run the command, stop (also
#                                         when the command fails); without a
#                                         $DISPLAY all of it on an Xvfb display
#                                         with openbox of its own
#
# The prefix (<build>/wine/prefix) is created once. Beside it, <build>/wine/
# test-ca holds a throwaway code-signing CA (tools/signtool/make-test-ca.sh)
# whose root the prefix trusts; it is made again when it is about to expire.
# Nothing is shipped from here and nothing outside the build folder changes.
#
# The server must run before CTest starts: test discovery runs every test
# program once, and a program that starts the server and its services itself
# costs seconds and leaves them holding CTest's output pipe.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
die() { echo "wine-prefix: $*" >&2; exit 1; }

usage() { die "usage: wine-prefix.sh start|stop|trust|run <build folder> [...]"; }
[ $# -ge 2 ] || usage
cmd=$1
build="$(realpath -m -- "$2")"
shift 2
[ -d "$build" ] || die "no build folder $build"

wine_dir="$build/wine"
export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
command -v wine >/dev/null || die "wine is not installed (scripts/install-deps.sh)"

# Adds each PEM certificate to HKLM's ROOT store, in the registry form the
# system store keeps: the certificate property (id 32) of a serialized
# certificate, under the SHA-1 thumbprint.
trust() {
  local pem der thumb len blob
  for pem in "$@"; do
    [ -f "$pem" ] || die "no certificate $pem"
    der="$(openssl x509 -in "$pem" -outform DER | od -An -v -tx1 | tr -d ' \n')"
    thumb="$(openssl x509 -in "$pem" -outform DER | sha1sum | cut -c1-40 | tr a-f A-F)"
    len=$(( ${#der} / 2 ))
    blob="2000000001000000$(printf '%02x%02x%02x%02x' $((len & 255)) $(((len >> 8) & 255)) \
      $(((len >> 16) & 255)) $(((len >> 24) & 255)))$der"
    wine reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\$thumb" \
      /v Blob /t REG_BINARY /d "$blob" /f </dev/null >>"$wine_dir/prefix.log" 2>&1 ||
      die "could not add $pem to the prefix's ROOT store (see $wine_dir/prefix.log)"
  done
}

# Removes each PEM certificate that trust added (absent ones are no error).
forget() {
  local pem thumb
  for pem in "$@"; do
    [ -f "$pem" ] || continue
    thumb="$(openssl x509 -in "$pem" -outform DER | sha1sum | cut -c1-40 | tr a-f A-F)"
    wine reg delete "HKLM\\Software\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\$thumb" \
      /f </dev/null >>"$wine_dir/prefix.log" 2>&1 || true
  done
}

# Creates the prefix and the test CA when they are missing (or the CA
# expires within a day); leaves no server running.
prepare() {
  mkdir -p "$wine_dir"
  local fresh=0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot -i </dev/null >>"$wine_dir/prefix.log" 2>&1 ||
      die "wineboot failed (see $wine_dir/prefix.log)"
    fresh=1
  fi
  if [ $fresh = 1 ] || ! openssl x509 -in "$wine_dir/test-ca/ca.pem" -checkend 86400 -noout \
      >/dev/null 2>&1; then
    rm -rf "$wine_dir/test-ca"
    # RSA: Wine verifies no other certificate signatures.
    sh "$here/../tools/signtool/make-test-ca.sh" "$wine_dir/test-ca" rsa ||
      die "could not make the test CA"
    trust "$wine_dir/test-ca/ca.pem"
    fresh=1
  fi
  # A new prefix links the profile's Downloads, Desktop, Documents... to the
  # user's own home: what the tests and the demo download, and remove, must stay
  # inside the prefix, so those links become empty folders of the prefix.
  local link
  find "$WINEPREFIX/drive_c/users" -type l -lname '/*' 2>/dev/null | while read -r link; do
    rm -f "$link" && mkdir -p "$link"
  done
  # Windows go to the X display when the programs have one, else to Wine's null
  # driver: window tests run also where no display can be opened.
  if ! grep -q '"Graphics"="x11,null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f </dev/null \
      >>"$wine_dir/prefix.log" 2>&1 || die "could not choose the graphics drivers"
    fresh=1
  fi
  # Ends the server of the preparation cleanly, so the registry is saved.
  # Only after a change: a server that is still running (a start without a
  # stop) would be waited for forever.
  if [ $fresh = 1 ]; then
    wineserver -w
  fi
}

start() {
  prepare
  # A server left by an interrupted run is taken over. The server and the
  # services outlive this script: they must hold neither our output nor the
  # prefix lock (fd 9), or the next stop waits for the lock forever.
  # A server that a stop just ended may still be going away and refuse the
  # first program: it is given up to 10 s to go, and a new one is tried, three
  # times at most.
  local attempt
  for attempt in 1 2 3; do
    wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- && return 0
    timeout 10 wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
  done
  die "Wine does not start programs"
}

stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  # The server is gone, not going, when the stop returns.
  timeout 10 wineserver -w </dev/null >/dev/null 2>&1 || true
}

# For a run without a display: a virtual X server with a window manager (as the
# Linux gui and e2e tests have), so that the Windows programs get real windows,
# pointer input and a screen to read back. Its processes end with the run.
display_pids=()
display_start() {
  [ -z "${DISPLAY:-}" ] || return 0
  command -v Xvfb >/dev/null || return 0
  local fifo="$wine_dir/display.fd" n=""
  # A fresh build folder has no prefix folder yet.
  mkdir -p "$wine_dir"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>"$fifo" </dev/null >/dev/null 2>&1 9>&- &
  display_pids+=($!)
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { display_stop; die "Xvfb did not start"; }
  export DISPLAY=":$n"
  if command -v openbox >/dev/null; then
    openbox </dev/null >/dev/null 2>&1 9>&- &
    display_pids+=($!)
  fi
}
display_stop() {
  local pid
  for pid in "${display_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  display_pids=()
}

# One lock per prefix: two runs never prepare or stop it under each other.
exec 9>"$build/wine.lock"
case "$cmd" in
  start)
    flock 9
    start
    ;;
  stop)
    flock 9
    stop
    ;;
  trust)
    [ $# -ge 1 ] || usage
    [ -f "$WINEPREFIX/system.reg" ] || die "no prefix in $WINEPREFIX (start it first)"
    trust "$@"
    ;;
  forget)
    [ $# -ge 1 ] || usage
    [ -f "$WINEPREFIX/system.reg" ] || die "no prefix in $WINEPREFIX (start it first)"
    forget "$@"
    ;;
  run)
    [ $# -ge 1 ] || usage
    flock 9
    trap display_stop EXIT
    display_start
    start
    # The lock is ours for the whole run; the command does not inherit it.
    rc=0
    "$@" 9>&- || rc=$?
    stop
    display_stop
    exit $rc
    ;;
  *) usage ;;
esac
