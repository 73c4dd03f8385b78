#!/usr/bin/env bash
# Runs the Windows build on a real Win32 implementation and compares it with
# the simulated machine:
#   1. builds the program for 64-bit Windows with MinGW (build-wine-x64),
#      with warnings as errors and a 64-bit resource module;
#   2. installs the sample distribution unattended (INSTALL.EXE /f /nr)
#      under Wine, in a fresh prefix, on an Xvfb display (without a display
#      Wine makes no windows and the run would prove nothing), with the
#      sample's display adapter in Wine's registry;
#   3. fails unless the run ends with exit code 0 and the values that only a
#      finished wizard writes are in Wine's registry;
#   4. removes the product again under Wine through its choose page, driven
#      with keys as a user would (xdotool): Enter on each page, R (the
#      Remove button's mnemonic) on the choose page, N to the restart
#      question; fails unless that run ends with exit code 0 and leaves none
#      of the keys a removal deletes;
#   5. runs the same installation and removal in a fresh simulated machine
#      and prints what each installation added to C: and to the registry
#      that the other did not, and the same for what each removal left.
# Everything is left in out/wine (run.log, removal.log, changes-*.txt,
# left-*.txt, compare.txt, compare-removal.txt).
#
#   scripts/wine-check.sh [LINUX_BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
win_build=build-wine-x64
out=$root/out/wine
adapter="Korvex Phantom 3D 7000 PCI"
run_seconds=${WINE_RUN_SECONDS:-300}

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)
for tool in "$wine" "$wineserver" "$(command -v Xvfb)" "$(command -v x86_64-w64-mingw32-g++)" \
            "$(command -v python3)" "$(command -v xdotool)"; do
  if [[ -z $tool || ! -x $tool ]]; then
    echo "wine-check: Wine (wine64), Xvfb, MinGW-w64 for x86_64, python3 and xdotool are needed:" \
         "scripts/deps.sh --ci installs them" >&2
    exit 1
  fi
done
started=$SECONDS

echo "-- building for 64-bit Windows ($win_build)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --no-warn-unused-cli -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DSETUP_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$win_build" -j"$(nproc)"
echo "-- building the simulated machine's side ($linux_build)"
[[ -f $linux_build/CMakeCache.txt ]] ||
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$linux_build" -j"$(nproc)" --target w95tool sample_dist

# One distribution for both runs: the sample's disks, with each build's own
# programs on them (the setup program, its library and module, the programs
# a component runs afterwards).
rm -rf "$out"
mkdir -p "$out"
cp -r "$linux_build/dist" "$out/dist-simulated"
cp -r "$linux_build/dist" "$out/dist-wine"
cp "$win_build/install.exe" "$out/dist-wine/DISK1/INSTALL.EXE"
while IFS= read -r -d '' file; do
  [[ -f $win_build/$(basename "$file") ]] && cp "$win_build/$(basename "$file")" "$file"
  if [[ $(od -An -tx1 -N4 "$file" | tr -d ' \n') == 7f454c46 ]]; then # an ELF file
    echo "wine-check: no Windows build of ${file#"$out/"}" >&2
    exit 1
  fi
done < <(find "$out/dist-wine" -type f -print0)

# ---- Wine ----
export WINEPREFIX=$out/prefix WINEARCH=win64 WINELOADER=$wine WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko prompts
# A display of our own, on the first free number from 90.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
stop() {
  timeout 30 "$wineserver" -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "wine-check: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

echo "-- a fresh Wine prefix"
timeout 300 "$wine" wineboot --init >"$out/wineboot.log" 2>&1
timeout 120 "$wineserver" -w
timeout 60 "$wine" reg add 'HKLM\System\CurrentControlSet\Services\Class\Display\0000' \
  /v DriverDesc /t REG_SZ /d "$adapter" /f >/dev/null
timeout 120 "$wineserver" -w
rm -f "$WINEPREFIX/dosdevices/d:"
ln -s "$out/dist-wine" "$WINEPREFIX/dosdevices/d:"

wine_export() { # the whole registry, once Wine has written it out
  timeout 120 "$wine" regedit /E "$1" >/dev/null 2>&1
  timeout 120 "$wineserver" -w
}
wine_export "$out/wine-before.reg"
python3 scripts/compare-installs.py snapshot "$WINEPREFIX/drive_c" "$out/wine-before.reg" "$out/wine-before.txt"

echo "-- under Wine: D:\\DISK1\\INSTALL.EXE /f /nr"
status=0
(cd "$out/dist-wine/DISK1" && timeout "$run_seconds" "$wine" INSTALL.EXE /f /nr) >"$out/run.log" 2>&1 || status=$?
timeout 120 "$wineserver" -w || true
wine_export "$out/wine-after.reg"
python3 scripts/compare-installs.py snapshot "$WINEPREFIX/drive_c" "$out/wine-after.reg" "$out/wine-after.txt"
python3 scripts/compare-installs.py changes "$out/wine-before.txt" "$out/wine-after.txt" "$out/changes-wine.txt"

failed=0
if ((status == 124)); then
  echo "FAIL: the run did not end within ${run_seconds}s (a wizard waiting on a page)"
  failed=1
elif ((status != 0)); then
  echo "FAIL: the run ended with exit code $status"
  failed=1
fi
# Only a finished wizard writes the product's stamps.
for value in 'hkey_local_machine\software\korvex|initialinstall' \
             'hkey_local_machine\software\korvex|setup path'; do
  if ! grep -qiF "reg $value = " "$out/changes-wine.txt"; then
    echo "FAIL: no ${value/|/ value } in Wine's registry after the run"
    failed=1
  fi
done
echo "   Wine: exit code $status, $(grep -c '^file ' "$out/changes-wine.txt") files and" \
     "$(grep -c '^reg ' "$out/changes-wine.txt") registry values new or changed"

# ---- Wine: the removal, through the choose page ----
# Keys go to the window of a title once it is there (Xvfb has no window
# manager: the window is given the focus, then the key is pressed).
press() { # TITLE KEY
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [[ -n $id ]] && break
    sleep 0.3
  done
  [[ -n $id ]] || return 1
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers "$2"
}
echo "-- under Wine: C:\\Korvex\\SETUP\\INSTALL.EXE uninstall, Remove on the choose page"
removal=0
(cd "$WINEPREFIX/drive_c" && timeout "$run_seconds" "$wine" 'C:\Korvex\SETUP\INSTALL.EXE' uninstall) \
  >"$out/removal.log" 2>&1 &
removal_pid=$!
{
  # Welcome, board, choose (R: Remove), then Next on the page before the
  # removal runs; each page is given time to come up.
  for key in Return Return alt+r Return; do
    sleep 3
    press "Korvex Setup" "$key" || break
  done
  # The run removes the product's files; then Enter on each page to the
  # end, and No to the restart question.  After the run the wizard has no
  # keyboard focus under Wine (the run disabled Next while it had it), so
  # Enter there does nothing: after two tries Finish is clicked, at its
  # place in the wizard's window.
  for _ in $(seq 100); do
    [[ -e $WINEPREFIX/drive_c/Korvex/KVVIEW.EXE ]] || break
    sleep 0.5
  done
  tries=0
  for _ in $(seq 30); do
    kill -0 "$removal_pid" 2>/dev/null || break
    sleep 3
    if xdotool search --name '^Restart Windows$' >/dev/null 2>&1; then
      press "Restart Windows" n || true
    elif ((++tries <= 2)); then
      press "Korvex Setup" Return || true
    else
      wizard=$(xdotool search --name '^Korvex Setup$' 2>/dev/null | head -n 1) || true
      [[ -n $wizard ]] && xdotool mousemove --window "$wizard" 349 258 click 1
      echo "Finish clicked"
    fi
  done
} >"$out/keys.log" 2>&1
wait "$removal_pid" || removal=$?
timeout 120 "$wineserver" -w || true
wine_export "$out/wine-removed.reg"
python3 scripts/compare-installs.py snapshot "$WINEPREFIX/drive_c" "$out/wine-removed.reg" "$out/wine-removed.txt"
python3 scripts/compare-installs.py changes "$out/wine-before.txt" "$out/wine-removed.txt" "$out/left-wine.txt"
if ((removal == 124)); then
  echo "FAIL: the removal did not end within ${run_seconds}s (a page that the keys did not reach)"
  failed=1
elif ((removal != 0)); then
  echo "FAIL: the removal ended with exit code $removal"
  failed=1
fi
# What a removal deletes, with every subkey, on every Windows.
for key in 'hkey_local_machine\software\korvex\installed' 'hkey_current_user\software\korvex' \
           'hkey_local_machine\software\microsoft\windows\currentversion\uninstall\korvexsetup'; do
  if grep -qiF "reg $key" "$out/left-wine.txt"; then
    echo "FAIL: the removal under Wine left $key: $(grep -icF "reg $key" "$out/left-wine.txt") values"
    failed=1
  fi
done
echo "   Wine: the removal's exit code $removal, $(grep -c '^file ' "$out/left-wine.txt") files and" \
     "$(grep -c '^reg ' "$out/left-wine.txt") registry values left of the installation"

# ---- The simulated machine ----
machine=$out/machine
"$linux_build/w95" new "$machine" --drive "D=$out/dist-simulated" --adapter "$adapter" >/dev/null
export W95_MACHINE=$machine
"$linux_build/w95" reg >"$out/simulated-before.reg"
python3 scripts/compare-installs.py snapshot "$machine/drive_c" "$out/simulated-before.reg" "$out/simulated-before.txt"
echo "-- in a simulated machine: D:\\DISK1\\INSTALL.EXE /f /nr"
simulated=0
W95_DISPLAY=none W95_CWD='D:\DISK1' timeout "$run_seconds" \
  "$linux_build/w95" run 'D:\DISK1\INSTALL.EXE' /f /nr >"$out/simulated-run.log" 2>&1 || simulated=$?
"$linux_build/w95" reg >"$out/simulated-after.reg"
python3 scripts/compare-installs.py snapshot "$machine/drive_c" "$out/simulated-after.reg" "$out/simulated-after.txt"
python3 scripts/compare-installs.py changes "$out/simulated-before.txt" "$out/simulated-after.txt" "$out/changes-simulated.txt"
echo "   simulated: exit code $simulated"
echo "-- in the simulated machine: the removal, Remove on the choose page"
cat >"$out/removal-script.txt" <<'RULES'
page 1
    click next
page 2
    click next
page 1002
    click 1014
page 6
    click next
page 7 always
    click next
page 8
    click finish
box "Restart Windows"
    click no
RULES
simulated_removal=0
W95_DISPLAY=none W95_CWD='C:\' W95_SCRIPT="$out/removal-script.txt" timeout "$run_seconds" \
  "$linux_build/w95" uninstall KorvexSetup >"$out/simulated-removal.log" 2>&1 || simulated_removal=$?
# What Windows does at its next start (under Wine: the session of the export).
"$linux_build/w95" boot >>"$out/simulated-removal.log" 2>&1 || true
"$linux_build/w95" reg >"$out/simulated-removed.reg"
python3 scripts/compare-installs.py snapshot "$machine/drive_c" "$out/simulated-removed.reg" "$out/simulated-removed.txt"
python3 scripts/compare-installs.py changes "$out/simulated-before.txt" "$out/simulated-removed.txt" "$out/left-simulated.txt"
echo "   simulated: the removal's exit code $simulated_removal"

echo "-- what the runs left, compared (README: the Windows build under Wine)"
python3 scripts/compare-installs.py compare "$out/changes-wine.txt" "$out/changes-simulated.txt" |
  tee "$out/compare.txt"
echo "-- what the removals left of the installations, compared"
python3 scripts/compare-installs.py compare "$out/left-wine.txt" "$out/left-simulated.txt" |
  tee "$out/compare-removal.txt"
echo "-- the Wine check took $((SECONDS - started))s"
exit "$failed"
