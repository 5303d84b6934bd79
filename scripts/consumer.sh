#!/usr/bin/env bash
# Checks what others get from an installation. Builds the library with the distribution's flags
# and warnings not errors, in a build folder configured without a prefix, as the README has users
# do, or takes a build folder that is built already (--built); installs it into a scratch prefix,
# builds the separate host project tests/consumer against it twice (CMake package, pkg-config)
# and runs both against the installed driver: they must list the default store types that the
# installed ombra.dll carries. Then makes the Debian packages in that build folder (everything
# under /usr, whatever the build's prefix), has lintian check them (no errors, no warnings but
# the ones the README explains), unpacks the runtime package into a scratch root with dpkg -x and
# runs the tools, the manual pages and the bash completion from there, then unpacks the -dev
# package beside it and builds the host project against the two both ways again (their package
# files find the installation from where they are).
# Usage: scripts/consumer.sh [build-dir]           (JOBS=n limits the parallel build jobs)
#        scripts/consumer.sh --built build-dir     (checked as it is built, not rebuilt)
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "consumer check: $*" >&2; exit 1; }
step() { echo "== $*"; }

built=false
if [ "${1:-}" = --built ]; then
  built=true
  shift
  [ -f "${1:-}/CMakeCache.txt" ] || fail "--built needs a configured build folder"
fi
scripts/deps.sh packaging
dir=${1:-build-package}
jobs=${JOBS:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH  # modules must be found beside the driver, nowhere else

# The store types a fresh configuration shows (IndexService needs a search product to be installed).
expected=(ATFX CSV DAT FILES TabularText)
# The "name" of each object of zolcfg's JSON list on standard input, one a line.
json_names() { sed -n 's/^ *"name": "\(.*\)",\{0,1\}$/\1/p'; }
# Every expected store type is in the list read from standard input, one name a line.
check_store_types() {
  local listed
  listed=$(cat)
  for name in "${expected[@]}"; do
    grep -qx -- "$name" <<<"$listed" || fail "$1: store type $name missing; listed: $listed"
  done
}

if $built; then
  step "the build in $dir, as it is"
  # Up to date already; this only makes sure of it.
  cmake --build "$dir" -j "$jobs" >/dev/null
else
  step "packager build in $dir"
  (source scripts/buildflags.sh
   cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
     -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF -DZOL_TESTS=OFF -DZOL_BENCH=OFF >/dev/null)
  cmake --build "$dir" -j "$jobs" >/dev/null
fi

step "install into a scratch prefix"
prefix=$scratch/prefix
cmake --install "$dir" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name libzolConfiguration.so -printf '%h\n')
[ -n "$libdir" ] || fail "no libzolConfiguration.so installed"
[ -f "$libdir/ombra.dll" ] || fail "ombra.dll is not beside the installed driver"

# Builds tests/consumer against the installation under $1 (its library folder $2), with its CMake
# package and with pkg-config, and runs both. The consumer prints "driver PATH" on standard error:
# it must be the driver of that installation.
check_consumers() {
  local root=$1 lib=$2 how build config driver
  for how in find_package pkg-config; do
    step "consumer with $how against $root"
    build=$scratch/consumer-$how-$(basename "$root")
    config=$build.config
    if [ "$how" = find_package ]; then
      cmake -S tests/consumer -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$root" >/dev/null
    else
      PKG_CONFIG_PATH="$lib/pkgconfig" cmake -S tests/consumer -B "$build" -G Ninja \
        -DZOL_CONSUMER_PKG_CONFIG=ON >/dev/null
    fi
    cmake --build "$build" >/dev/null
    mkdir "$config"
    "$build/zolconsumer" "$config" >"$build.out" 2>"$build.err" ||
      fail "$how: the consumer failed: $(cat "$build.err")"
    driver=$(sed -n 's/^driver //p' "$build.err")
    [ "$(realpath "$driver")" = "$(realpath "$lib/libzolConfiguration.so")" ] ||
      fail "$how: the consumer loaded $driver, not the driver in $lib"
    check_store_types "$how" <"$build.out"
    # The store-types file the driver wrote is the default set from the installed ombra.dll.
    "$root/bin/zolini" sections "$config/sources.ini" | check_store_types "$how: sources.ini"
    echo "$how: $(tr '\n' ' ' <"$build.out")"
  done
}
check_consumers "$prefix" "$libdir"

step "Debian packages"
rm -f "$dir"/zolconfiguration_*.deb "$dir"/zolconfiguration-dev_*.deb
(cd "$dir" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$dir"/zolconfiguration_*.deb)
devdeb=$(ls "$dir"/zolconfiguration-dev_*.deb)
for package in "$deb" "$devdeb"; do
  dpkg-deb --field "$package" Package Version Depends
  misplaced=$(dpkg-deb --contents "$package" |
    awk '$6 != "./" && ($6 !~ /^\.\/usr\// || $6 ~ /^\.\/usr\/local\//) { print $6 }')
  [ -z "$misplaced" ] || fail "$package installs outside /usr or into /usr/local: $misplaced"
done
# No error and no warning but those the README explains (Debian packages): they follow from the
# driver's unversioned SONAME in the public library folder and from the one runtime package.
explained=shared-library-lacks-version,lacks-unversioned-link-to-shared-library
explained+=,package-name-doesnt-match-sonames
lintian --fail-on error,warning --suppress-tags "$explained" "$deb" "$devdeb" ||
  fail "lintian reports errors or warnings"

step "the runtime package unpacked into a scratch root"
root=$scratch/root
dpkg -x "$deb" "$root"
rootlib=$(find "$root/usr" -name libzolConfiguration.so -printf '%h\n')
[ -n "$rootlib" ] || fail "the package holds no libzolConfiguration.so"
[ -z "$(find "$root" -name '*.h' -o -name '*.pc' -o -name libzolhost.so)" ] ||
  fail "the runtime package holds files for building hosts"
export LD_LIBRARY_PATH=$rootlib  # for libzolhost.so.1, which the system does not have
mkdir "$scratch/config-deb"
# zolcfg must load the unpacked driver (the loader's log names what dlopen loaded), which writes
# the default store types from the unpacked ombra.dll and reads versions from the sample plug-ins.
LD_DEBUG=files LD_DEBUG_OUTPUT=$scratch/ld "$root/usr/bin/zolcfg" --dir "$scratch/config-deb" \
  --json list storetypes >"$scratch/zolcfg.out" || fail "the unpacked zolcfg failed"
loaded=$(sed -n 's/.*file=\([^ ]*libzolConfiguration\.so\) .*/\1/p' "$scratch"/ld.* | sort -u)
[ "$loaded" = "$rootlib/libzolConfiguration.so" ] ||
  fail "the unpacked zolcfg loaded ${loaded:-no driver}, not $rootlib/libzolConfiguration.so"
json_names <"$scratch/zolcfg.out" | check_store_types "unpacked zolcfg"
version=$("$root/usr/bin/zolcfg" --dir "$scratch/config-deb" get storetype CSV version)
[ "$version" = "$(dpkg-deb --field "$deb" Version)" ] ||
  fail "the unpacked zolcfg shows version \"$version\" for CSV: its sample plug-in is missing"
echo "unpacked zolcfg: $(json_names <"$scratch/zolcfg.out" | tr '\n' ' ')"
"$root/usr/bin/zolini" set "$scratch/unpacked.ini" Section Key value
[ "$("$root/usr/bin/zolini" get "$scratch/unpacked.ini" section KEY)" = value ] ||
  fail "the unpacked zolini does not read back what it wrote"
for page in zolcfg zolini; do
  MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null \
    2>"$scratch/man.err" || fail "man cannot render $page(1)"
  [ ! -s "$scratch/man.err" ] || fail "$page(1): $(cat "$scratch/man.err")"
done
# The completion offers the store types of the configuration named on the command line.
offered=$(bash -c 'source "$1"; COMP_WORDS=("$2" --dir "$3" show storetype C); COMP_CWORD=5
  _zolcfg; printf "%s\n" "${COMPREPLY[@]}"' - "$root/usr/share/bash-completion/completions/zolcfg" \
  "$root/usr/bin/zolcfg" "$scratch/config-deb")
grep -qx CSV <<<"$offered" || fail "the unpacked completion offers \"$offered\" for show storetype C"
unset LD_LIBRARY_PATH

step "the -dev package unpacked beside it"
dpkg -x "$devdeb" "$root"
check_consumers "$root/usr" "$rootlib"
echo "consumer check passed"
