#!/usr/bin/env bash
# The main job: builds the program, lays out the sample distribution with the
# built program beside it, creates a fresh simulated machine with that
# distribution in drive D:, runs the setup program on it unattended, and
# shows what the run changed in the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build

machine=out/demo-machine
dist=out/dist
rm -rf "$machine" "$dist"
mkdir -p "$dist"
# The build made the two disks (build/dist/DISK1, DISK2) with the program on
# the first; both go into one folder, as when the disks are copied to a drive.
cp -r build/dist/DISK1/. build/dist/DISK2/. "$dist"/
build/w95 new "$machine" --drive "D=$PWD/$dist" --adapter "Korvex Phantom 3D 7000 PCI"
export W95_MACHINE=$PWD/$machine

echo
echo "== The sample script as the setup program reads it (infview D:\\SETUP.INF Mfg)"
build/infview 'D:\SETUP.INF' Mfg
build/infview 'D:\SETUP.INF' 'Display Tools Viewer'

build/w95 snapshot before-setup >/dev/null

echo
echo "== Setup, unattended (D:\\INSTALL.EXE /f /nr), headless; a picture of each page"
pages=out/pages
rm -rf "$pages"
mkdir -p "$pages"
{
  for page in 1 2 3 4 6 7 8; do
    printf 'page %s\n    shot "page-%s.png"\n' "$page" "$page"
  done
} > "$pages/script.txt"
status=0
W95_DISPLAY=none W95_CWD='D:\' W95_SCRIPT="$PWD/$pages/script.txt" \
  build/w95 run 'D:\INSTALL.EXE' /f /nr || status=$?
echo "setup ended with status $status; pages shown: $(cd "$pages" && ls page-*.png | tr '\n' ' ')"

echo
echo "== What Setup changed (w95 diff before-setup; w95 report shows the whole machine)"
build/w95 diff before-setup

echo
echo "== The programs the run started, in order (C:\\WINDOWS\\TEMP\\RUNLOG.TXT, kept by the sample programs)"
if [[ -f "$machine/drive_c/WINDOWS/TEMP/RUNLOG.TXT" ]]; then
  tr -d '\r' < "$machine/drive_c/WINDOWS/TEMP/RUNLOG.TXT"
else
  echo "(no program ran)"
fi
