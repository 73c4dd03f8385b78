#!/usr/bin/env bash
# The main job: builds the program, creates a fresh simulated machine with the
# sample distribution in drive D:, runs what the setup program can do so far
# on it, and shows the machine afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build

machine=out/demo-machine
rm -rf "$machine"
mkdir -p out
build/w95 new "$machine" --drive "D=$PWD/samples/disk1" --adapter "Korvex Phantom 3D 7000 PCI"
export W95_MACHINE=$PWD/$machine

echo
echo "== The sample script as the setup program reads it (infview D:\\SETUP.INF)"
build/infview 'D:\SETUP.INF'
echo "== One component's value and its fields"
build/infview 'D:\SETUP.INF' 'Display Tools Viewer' CopyFiles
build/infview 'D:\SETUP.INF' SourceDisksFiles KVVIEW.EXE
echo
echo "== The machine"
build/w95 report
