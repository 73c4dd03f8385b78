#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and CI need, when missing.
#   scripts/deps.sh          build and test tools
#   scripts/deps.sh --ci     also the fuzzing and cross-build extras
# Says what it does while it works; without root and without sudo it names
# the command to run instead.
set -euo pipefail

# One package per line; add new ones where they belong.
packages=(
  cmake g++ make clang-format
  libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686   # the Windows build and _INSTALL.LOC
  libfreetype-dev libpng-dev fonts-liberation2 fonts-dejavu-core
  libsdl2-dev
  libmspack-dev pkgconf                        # compressed sources (found through pkg-config)
  mscompress                                   # compressed files of the sample distribution
  liblnk-utils                                 # lnkinfo: the tests read shortcut files back
)
ci_packages=(
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64   # the 64-bit Windows build that Wine runs
  wine64 xvfb python3 xdotool                      # scripts/wine-check.sh (xdotool: keys for the removal)
)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=("${ci_packages[@]}")
fi

say() { echo "deps: $*"; }

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  say "this script needs a Debian-style system (dpkg-query, apt-get); install these by hand:"
  say "  ${packages[*]}"
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

say "missing ${#missing[@]} package(s): ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    say "not running as root and sudo is not available; as root, run:"
    say "  apt-get update && apt-get install -y ${missing[*]}"
    say "then run this command again."
    exit 1
  fi
  as_root=(sudo)
fi

log=$(mktemp "${TMPDIR:-/tmp}/deps.XXXXXX")
trap 'rm -f "$log"' EXIT
failed() {
  say "$1 failed; the last lines of its output:"
  tail -n 20 "$log" >&2
  exit 1
}

# Shows how apt gets on, from its own output and from its status lines
# (APT::Status-Fd: "dlstatus:N:PERCENT:TEXT" while downloading,
# "pmstatus:PACKAGE:PERCENT:TEXT" while unpacking and setting up): at most
# one line a second and none that repeats the last, and after five quiet
# seconds a line saying so, so a long installation is seen to move from start
# to end.
progress() {
  local line text percent last="" shown=-1 shown_text="" quiet=0 status
  while true; do
    IFS= read -r -t 5 line
    status=$?
    if ((status > 128)); then
      quiet=$((quiet + 5))
      echo "deps:   ... still at work (${quiet} s since: ${last:-the start})"
      continue
    fi
    ((status == 0)) || [[ -n $line ]] || break
    quiet=0
    percent=""
    case "$line" in
      dlstatus:*|pmstatus:*)
        text=${line#*:}; text=${text#*:}
        percent=${text%%:*}; text=${text#*:} ;;
      pmerror:*) echo "deps:   error: ${line#pmerror:}"; continue ;;
      Get:*|Hit:*|"Reading package lists"*|"Building dependency tree"*) text=${line:0:100} ;;
      *) continue ;;
    esac
    last=$text
    ((SECONDS == shown)) || [[ $text == "$shown_text" ]] && continue
    shown=$SECONDS shown_text=$text
    if [[ -n $percent ]]; then
      printf 'deps:   [%3.0f%%] %s\n' "$percent" "$text"
    else
      echo "deps:   $text"
    fi
  done
}

# apt-get as root; its status lines go with its output to standard output.
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 \
    -o APT::Status-Fd=1 "$@" 2>&1
}

say "updating the package lists..."
set +e
apt_get update | tee -a "$log" | progress
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed "apt-get update"

say "downloading, unpacking and setting up (this can take a few minutes)..."
set +e
apt_get install -y "${missing[@]}" | tee -a "$log" | progress
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed "apt-get install"
say "installed: ${missing[*]}"
