#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing, and
# builds the static Xerces-C the driver links (scripts/xerces.sh, cached).
# Usage: scripts/deps.sh [packaging]   (packaging: also what building and checking the .deb needs)
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libicu-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev clang libclang-rt-14-dev icoutils libcli11-dev
          nlohmann-json3-dev)
if [ "${1:-}" = packaging ]; then
  packages+=(dpkg-dev file lintian man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
scripts_dir=$(dirname "$0")
"$scripts_dir/xerces.sh"
