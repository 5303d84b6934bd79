# Installing Debian packages, for the scripts that need some: sourced, not run.
#   apt_get ARG...                 apt-get as root, waiting while another apt or dpkg holds its lock
#   install_missing [OPTION...] PACKAGE...
#                                  installs those of the packages that are not installed yet (none:
#                                  apt is not touched); options (leading -...) go to apt-get install
# SUDO is "sudo" unless the script already runs as root; set it empty for a command that must run
# as the calling user.
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo

apt_get() {
  local log tries=0
  log=$(mktemp)
  # apt itself waits up to 120 s for dpkg's lock; a lock it does not wait for, or one held longer,
  # fails the command with a lock error, and the command is tried again every 10 s, 30 times.
  until $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 "$@" 2>"$log"
  do
    if ! grep -qiE 'could not get lock|unable to (lock|acquire)' "$log" || ((++tries >= 30)); then
      cat "$log" >&2; rm -f "$log"; return 1
    fi
    echo "apt is busy, retrying in 10 s" >&2
    sleep 10
  done
  grep -v '^W: Download is performed unsandboxed' "$log" >&2 || true
  rm -f "$log"
}

install_missing() {
  local options=() missing=() p
  while (($#)) && [[ $1 == -* ]]; do options+=("$1"); shift; done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq "${options[@]}" "${missing[@]}"
}
