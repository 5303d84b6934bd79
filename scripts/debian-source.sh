# Shell functions that fetch Debian source packages and build from them once, sourced by the
# scripts that build a dependency from its Debian source (windows-deps.sh, xerces.sh, icu.sh), with
# apt.sh's apt_get and install_missing. The sourcing script sets cache (the folder that holds
# sources/ and prefix/).

source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"

# The apt source lists that apt reads: the main list and the .list/.sources files of its parts dir.
source_files() {
  local list parts
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [ -f "$list" ] && echo "$list"
  find "$parts" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) 2>/dev/null | sort
}

# Prints deb-src entries mirroring the enabled deb entries of this release's own suites (the
# codename and codename-*), in the format of the file they come from; third-party archives with
# suites of their own are left out, since they rarely publish sources.
mirror_deb_entries() {
  local codename file
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  while read -r file; do
    case $file in
      *.sources) awk -v codename="$codename" '
          function flush(  i, keep) {
            keep = types ~ /(^|[ \t])deb([ \t]|$)/ && enabled !~ /^[ \t]*no/ && suites_ok
            if (keep) { print "Types: deb-src"; for (i = 1; i <= n; ++i) print lines[i]; print "" }
            n = 0; types = ""; enabled = ""; suites_ok = 0; field = ""
          }
          /^#/ { next }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]/ { if (field != "types") lines[++n] = $0; next }
          {
            field = tolower(substr($0, 1, index($0, ":") - 1))
            value = substr($0, index($0, ":") + 1)
            if (field == "types") { types = value; next }
            if (field == "enabled") enabled = value
            if (field == "suites") {
              count = split(value, suite, /[ \t]+/)
              for (i = 1; i <= count; ++i)
                if (suite[i] == codename || index(suite[i], codename "-") == 1) suites_ok = 1
            }
            lines[++n] = $0
          }
          END { flush() }' "$file" ;;
      *) awk -v codename="$codename" '
          $1 == "deb" {
            i = 1; if ($2 ~ /^\[/) for (i = 2; $i !~ /\]$/ && i < NF; ++i) {}
            suite = $(i + 2)
            if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
          }' "$file" ;;
    esac
  done < <(source_files)
}

has_deb_src_entry() {
  local file
  while read -r file; do
    case $file in
      *.sources) grep -qiE '^Types:.*deb-src' "$file" && return 0 ;;
      *) grep -qE '^[[:space:]]*deb-src[[:space:]]' "$file" && return 0 ;;
    esac
  done < <(source_files)
  return 1
}

# Whether apt knows every source package named.
sources_known() {
  local p
  for p in "$@"; do
    apt-cache showsrc --only-source "$p" 2>/dev/null |
      awk '/^Package:/ { found = 1 } END { exit !found }' || return 1
  done
}

# Makes apt know the source packages named, adding deb-src entries that mirror this release's deb
# entries when there are none.
ensure_deb_src() {
  sources_known "$@" && return 0
  if ! has_deb_src_entry; then
    local parts entries
    eval "$(apt-config shell parts Dir::Etc::sourceparts/d)"
    parts=${parts%/}
    entries=$(mirror_deb_entries)
    [ -n "$entries" ] || { echo "no deb entry of this release to mirror as deb-src" >&2; exit 1; }
    if grep -q '^Types:' <<<"$entries"; then
      echo "adding deb-src stanzas in $parts/deb-src.sources"
      printf '%s\n' "$entries" | $SUDO tee "$parts/deb-src.sources" >/dev/null
    else
      echo "adding deb-src lines in $parts/deb-src.list"
      printf '%s\n' "$entries" | $SUDO tee "$parts/deb-src.list" >/dev/null
    fi
  fi
  apt_get update -qq
  sources_known "$@" || { echo "apt knows no source package of: $*" >&2; exit 1; }
}

# The version apt-get source would fetch for a source package, read from its .dsc file name.
source_version() {
  apt-get source --print-uris -qq "$1" | awk -v pkg="$1" '$2 ~ /\.dsc$/ {
      sub("^" pkg "_", "", $2); sub(/\.dsc$/, "", $2); print $2 }'
}

# Fetches and unpacks a source package (with Debian's patches applied) into $cache/sources and
# prints the directory it was unpacked in.
fetch_source() {
  local pkg=$1 version=$2 dir=$cache/sources/$1
  rm -rf "$dir"; mkdir -p "$dir"
  # Unpacking needs no root: the files belong to whoever runs the script.
  (cd "$dir" && SUDO="" apt_get source -qq -o APT::Sandbox::User=root "$pkg=$version" >/dev/null)
  find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

# Runs the build command that follows `stamp` and `what` (it fills $cache/prefix) unless
# $cache/prefix/.stamp already holds `stamp` (the source versions and a hash of the recipe), and
# then records it; `what` names the build in the messages.
build_unless_cached() {
  local stamp=$1 what=$2 started=$SECONDS
  shift 2
  if [ "$(cat "$cache/prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
    echo "cached: $what in $cache/prefix"
    return
  fi
  echo "building $what into $cache/prefix"
  "$@"
  printf '%s\n' "$stamp" >"$cache/prefix/.stamp"
  echo "built in $((SECONDS - started)) s"
}
