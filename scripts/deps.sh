#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and CI need, when missing.
#   scripts/deps.sh          build and test tools
#   scripts/deps.sh --ci     also the fuzzing and cross-build extras
set -euo pipefail

packages=(cmake g++ make libgtest-dev libbenchmark-dev
          g++-mingw-w64-i686 binutils-mingw-w64-i686
          libfreetype-dev libpng-dev fonts-liberation2 fonts-dejavu-core libsdl2-dev)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
