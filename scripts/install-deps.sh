#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format
  # dpkg-source unpacks the source package the Windows build compiles (pugixml)
  dpkg-dev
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
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The demo and the tests start their own nginx on a free loopback port;
  # the distribution's service on port 80 is not needed.
  if command -v systemctl >/dev/null 2>&1; then
    "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
  fi
fi

# The XML parser's source for the Windows build: Debian ships pugixml's
# headers and Linux libraries only, so the Windows build compiles the source
# package of the very version the Linux build links (one parser, the same
# behaviour on both targets). It is fetched with apt-get through a private
# sources list made from the archives the machine installs from (its own
# lists and caches stay as they are; the archive's signature is checked with
# the machine's keyring) and kept in $pugixml_dir, which
# cmake/RwWindows.cmake reads.
pugixml_dir=/usr/local/src/rw-pugixml
pugixml_version="$(dpkg-query -W -f='${source:Version}' libpugixml-dev)"
if [ "$(cat "$pugixml_dir/VERSION" 2>/dev/null)" != "$pugixml_version" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial"
  # Source entries for the archives this machine installs from, as its own apt
  # configuration names them (every suite: the version may come from an update).
  apt-get indextargets --format 'deb-src $(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' | sort -u >"$work/sources.list"
  [ -s "$work/sources.list" ] ||
    { echo "install-deps: this machine's apt configuration names no archive" >&2; exit 1; }
  apt_src=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list"
    -o Dir::Etc::SourceParts=/nonexistent -o "Dir::State::Lists=$work/lists"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  # The download runs as the calling user into a folder of its own; apt's
  # sandbox user could not write there.
  "${apt_src[@]}" -o APT::Sandbox::User=root update >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; echo "install-deps: could not read Debian's source index" >&2; exit 1; }
  (cd "$work" && "${apt_src[@]}" -o APT::Sandbox::User=root source "pugixml=$pugixml_version") \
    >>"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; echo "install-deps: could not fetch pugixml's source $pugixml_version" >&2; exit 1; }
  src="$(find "$work" -maxdepth 2 -name src -path "$work/pugixml-*/src" | head -n1)"
  [ -f "$src/pugixml.cpp" ] ||
    { echo "install-deps: pugixml's source package has no src/pugixml.cpp" >&2; exit 1; }
  "${sudo_cmd[@]}" rm -rf "$pugixml_dir"
  "${sudo_cmd[@]}" mkdir -p "$pugixml_dir"
  "${sudo_cmd[@]}" cp "$src/pugixml.cpp" "$src/pugixml.hpp" "$src/pugiconfig.hpp" "$pugixml_dir/"
  "${sudo_cmd[@]}" cp "$(dirname "$src")/LICENSE.md" "$pugixml_dir/" 2>/dev/null || true
  printf '%s\n' "$pugixml_version" | "${sudo_cmd[@]}" tee "$pugixml_dir/VERSION" >/dev/null
  rm -rf "$work"
  trap - EXIT
fi
