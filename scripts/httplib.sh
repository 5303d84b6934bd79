#!/usr/bin/env bash
# Puts cpp-httplib's single header, taken from Debian's source package with Debian's patches
# applied, into <cache-dir>/prefix/include/httplib.h, for the HTTP server of `zolcfg serve`.
# Debian's libcpp-httplib-dev splits that header into declarations and a shared library linked
# with OpenSSL, brotli and zlib, which zolcfg would then load at every start although it serves
# plain HTTP on the loopback only. The original header compiles into zolcfg itself, and the build
# defines none of its TLS or compression switches.
# Usage: scripts/httplib.sh [cache-dir]
#   default: $ZOL_DEPS_CACHE, else $XDG_CACHE_HOME/zolConfiguration, else ~/.cache/zolConfiguration,
#   each with /cpp-httplib appended; the build (CMakeLists.txt) looks in the same place.
# Nothing is fetched when <cache-dir>/prefix already holds the same source version.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
default_cache=${ZOL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zolConfiguration}/cpp-httplib
cache=$(mkdir -p "${1:-$default_cache}" && cd "${1:-$default_cache}" && pwd)
. "$repo/scripts/debian-source.sh"

install_missing --no-install-recommends dpkg-dev
ensure_deb_src cpp-httplib
version=$(source_version cpp-httplib)
stamp="cpp-httplib $version
recipe $(declare -f fetch_source | sha256sum | cut -d' ' -f1)"
if [ "$(cat "$cache/prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "cached: cpp-httplib $version header in $cache/prefix"
  exit 0
fi
rm -rf "$cache/prefix"
source=$(fetch_source cpp-httplib "$version")
# The upstream header is whole only where the package does not generate a split one at build time.
if ! grep -q '^#define CPPHTTPLIB_VERSION' "$source/httplib.h" 2>/dev/null; then
  echo "the cpp-httplib $version source package holds no single httplib.h" >&2
  exit 1
fi
mkdir -p "$cache/prefix/include" "$cache/prefix/share/doc/cpp-httplib"
cp "$source/httplib.h" "$cache/prefix/include/httplib.h"
cp "$source/LICENSE" "$cache/prefix/share/doc/cpp-httplib/LICENSE"
rm -rf "$cache/sources"
printf '%s\n' "$stamp" >"$cache/prefix/.stamp"
echo "cpp-httplib $version header in $cache/prefix"
