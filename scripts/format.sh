#!/usr/bin/env bash
# Lays out the C and C++ sources as .clang-format says, or with --check only reports the files
# that differ (exit 1), as CI does. Generated tables are left as their generator writes them.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/apt.sh
install_missing clang-format
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '\.inc$')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
