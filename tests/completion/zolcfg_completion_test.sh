#!/usr/bin/env bash
# The bash completion of zolcfg, run against a built zolcfg on a scratch configuration folder.
# Usage: zolcfg_completion_test.sh COMPLETION-FILE ZOLCFG
# No errexit: compgen answers 1 when nothing matches, as completions expect.
set -uo pipefail
completion=$1 zolcfg=$2
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZOL_CONFIG_DIR=$scratch/default
config=$scratch/config
mkdir "$config" || exit 1
# shellcheck source=/dev/null
source "$completion" || exit 1

failures=0
# expect WANTED WORDS...: completing the last of WORDS offers every word of WANTED ("" for none).
expect() {
  local wanted=$1 offered
  shift
  COMP_WORDS=("$zolcfg" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zolcfg
  offered=" ${COMPREPLY[*]} "
  for word in $wanted; do
    if [[ $offered != *" $word "* ]]; then
      echo "completing '$*': expected $word, got:$offered" >&2
      failures=$((failures + 1))
    fi
  done
  if [[ -z $wanted && ${#COMPREPLY[@]} -ne 0 ]]; then
    echo "completing '$*': expected nothing, got:$offered" >&2
    failures=$((failures + 1))
  fi
}

expect "list show get set create delete rename icon call export import serve" ""
expect "list" li
expect "--dir --json --env --help --version" --
expect "--plugin --type --parameter --user" create --
expect "--type --parameter" create store S --
expect "" create store S --pl
expect "--user" create filter CSV x y --
expect "--prune" import --p
expect "--port --open" serve --
expect "" serve --port ""
expect "storetypes stores filters" list ""
expect "storetype store manager" show ""
expect "storetype store filter manager" get ""
expect "NiceDescriptionGet" call N
# Store-type names come from the configuration the command line names: the defaults at first,
# then what a change made there leaves.
expect "CSV DAT" --dir "$config" show storetype ""
expect "CSV" --dir = "$config" list filters C
expect "CSV" --dir "$config" create store S --type C
expect "DAT" --dir "$config" icon D
"$zolcfg" --dir "$config" rename storetype CSV Commas >/dev/null || exit 1
expect "Commas" --dir "$config" rename storetype Co
expect "" --dir "$config" show storetype CSV
expect "" show manager ""
((failures == 0))
