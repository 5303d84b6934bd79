#!/usr/bin/env bash
# Builds Xerces-C from Debian's source package as a static, position-independent library without
# its network accessor into <cache-dir>/prefix, for the driver to link in. Debian's own
# libxerces-c links libcurl and with it some thirty libraries (TLS, Kerberos, LDAP, ssh) that the
# driver never uses and that every process loading it would have to load and relocate.
# Usage: scripts/xerces.sh [cache-dir]
#   default: $ZOL_DEPS_CACHE, else $XDG_CACHE_HOME/zolConfiguration, else ~/.cache/zolConfiguration,
#   each with /xerces-c appended; the build (CMakeLists.txt) looks in the same place.
# The build is skipped when <cache-dir>/prefix already holds the same source version made by the
# same recipe (the build step below).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
default_cache=${ZOL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zolConfiguration}/xerces-c
cache=$(mkdir -p "${1:-$default_cache}" && cd "${1:-$default_cache}" && pwd)
. "$repo/scripts/debian-source.sh"

# The library alone, from its own directory (no samples, no tests): ICU transcodes, as in Debian's
# build; messages are compiled in; no URL is ever opened.
build_xerces() {
  local source build=$cache/build log=$cache/build.log
  rm -rf "$cache/prefix" "$build"
  source=$(fetch_source xerces-c "$1")
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache/prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_CXX_VISIBILITY_PRESET=hidden \
    -Dnetwork=OFF -Dtranscoder=icu -Dmessage-loader=inmemory -Dmutex-manager=posix \
    -Dxmlch-type=char16_t -Dthreads=ON >"$log"
  cmake --build "$build" -j "$(nproc)" --target xerces-c >>"$log"
  cmake -P "$build/src/cmake_install.cmake" >>"$log"
  rm -rf "$build" "$cache/sources"
}

install_missing --no-install-recommends dpkg-dev cmake ninja-build g++ libicu-dev
ensure_deb_src xerces-c
version=$(source_version xerces-c)
case $version in 3.2.*) ;; *) echo "xerces-c $version is not 3.2" >&2; exit 1 ;; esac
stamp="xerces-c $version
recipe $(declare -f fetch_source build_xerces | sha256sum | cut -d' ' -f1)"
build_unless_cached "$stamp" "static xerces-c $version without network access" \
  build_xerces "$version"
