#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # engine and platform
  libcurl4-openssl-dev libssl-dev openssl
  libboost-dev libboost-filesystem-dev libboost-thread-dev
  # toolkit and skin
  libsdl2-dev libx11-dev libcairo2-dev libpango1.0-dev libpugixml-dev
  librsvg2-bin gettext fonts-noto-cjk fonts-dejavu-core
  # fuzz targets (scripts/fuzz.sh): clang with libFuzzer
  clang libclang-rt-14-dev
  # test peers and the demo content host
  nginx-light python3 curl aria2 xvfb xdotool procps
  # a real window manager for the close requests of the end-to-end tests
  openbox x11-utils
  # X resources (Xft.dpi) for the end-to-end runs on a scaled desktop
  x11-xserver-utils
  # the Windows build (cross compiler, GoogleTest sources) and its tests under Wine
  g++-mingw-w64-x86-64 googletest wine wine64 osslsigncode
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
# The demo and the tests start their own nginx on a free loopback port;
# the distribution's service on port 80 is not needed.
if command -v systemctl >/dev/null 2>&1; then
  "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
fi
