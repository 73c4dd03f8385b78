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
  wine64 xvfb python3                              # scripts/wine-check.sh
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

say "updating the package lists..."
"${as_root[@]}" apt-get update -q >"$log" 2>&1 || failed "apt-get update"

# apt-get's own output goes to the log; each package unpacked or set up is
# shown as it happens, so a long installation is seen to move.
say "downloading and installing (this can take a few minutes)..."
set +e
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
    -o Dpkg::Use-Pty=0 "${missing[@]}" 2>&1 | tee "$log" | {
  while IFS= read -r line; do
    case "$line" in
      Get:*) echo "deps:   ${line:0:100}" ;;
      "Setting up "*) echo "deps:   ${line%% (*}" ;;
      "Need to get "*) echo "deps:   ${line}" ;;
    esac
  done
}
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed "apt-get install"
say "installed: ${missing[*]}"
