#!/usr/bin/env bash
# Builds ICU's code (the common and i18n libraries) from Debian's source package as static,
# position-independent libraries into <cache-dir>/prefix, for the driver and the tools to link in.
# Their data stays Debian's shared libicudata, which is data alone: one mapping, no relocation.
# Loading and relocating the shared ICU libraries, and the shared C++ runtime they bring, was
# most of a short zolcfg command; Debian's own static ICU is built for programs only and cannot go
# into the driver library.
# Usage: scripts/icu.sh [cache-dir]
#   default: $ZOL_DEPS_CACHE, else $XDG_CACHE_HOME/zolConfiguration, else ~/.cache/zolConfiguration,
#   each with /icu appended; the build (CMakeLists.txt) looks in the same place.
# The build is skipped when <cache-dir>/prefix already holds the same source version made by the
# same recipe (the build step below).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
default_cache=${ZOL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zolConfiguration}/icu
cache=$(mkdir -p "${1:-$default_cache}" && cd "${1:-$default_cache}" && pwd)
. "$repo/scripts/debian-source.sh"

# The two libraries and their headers alone (no tools, no data, no tests), with Debian's hardening
# flags but without debug information (as Debian ships ICU's libraries, and a sixth of the build's
# time); each function and object in a section of its own, so that a link keeps only what it uses.
build_icu() {
  local source build=$cache/build log=$cache/build.log flags
  rm -rf "$cache/prefix" "$build"
  source=$(fetch_source icu "$1")/source
  flags="$(DEB_CFLAGS_MAINT_STRIP=-g DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildflags --get CFLAGS)"
  flags+=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
  flags+=" -fPIC -ffunction-sections -fdata-sections"
  mkdir -p "$build/lib"
  (cd "$build" && CC=gcc CXX=g++ CFLAGS="$flags" CXXFLAGS="$flags" "$source/configure" \
     --prefix="$cache/prefix" --libdir="$cache/prefix/lib" --disable-shared --enable-static \
     --disable-tools --disable-extras --disable-icuio --disable-layoutex --disable-tests \
     --disable-samples) >"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
  # ICU's own sources warn; the warnings stay in the log.
  make -C "$build/common" -j "$(nproc)" install >>"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
  make -C "$build/i18n" -j "$(nproc)" install >>"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
  rm -rf "$build" "$cache/sources"
}

install_missing --no-install-recommends dpkg-dev g++ make libicu-dev
ensure_deb_src icu
version=$(source_version icu)
installed=$(dpkg-query -W -f='${Version}' libicu-dev)
# The code must be the version of the shared data it reads.
if [ "$version" != "$installed" ]; then
  echo "icu source $version is not the installed libicu-dev $installed" >&2
  exit 1
fi
stamp="icu $version
recipe $(declare -f fetch_source build_icu | sha256sum | cut -d' ' -f1)"
build_unless_cached "$stamp" "static, position-independent icu $version" build_icu "$version"
