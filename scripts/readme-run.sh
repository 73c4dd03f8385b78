#!/usr/bin/env bash
# Runs the command blocks of the README, so that they keep working as shown.
#
#   scripts/readme-run.sh [--build DIR] [--display] [--verbose] [README]
#
# Every ```sh block of the README (default: the repository's README.md) is
# run in order, each as a script of its own (bash with -e and pipefail: the
# block fails at its first failing command), as a reader runs it after the
# README's first two commands: from a scratch folder that looks like the
# repository after `scripts/demo.sh` (its folders linked, `build` naming the
# build, `out/dist` laid out as the demo lays it out, and `docs/` and `out/`
# fresh, so nothing a block writes reaches the real tree).  Runs are
# headless (no DISPLAY, W95_DISPLAY=none), start with no W95_MACHINE, and
# have a TMPDIR of their own (what mktemp makes goes with the scratch folder).
#
# A block can be marked by an HTML comment on the line just before its fence
# (a reader of the rendered README does not see it); use them sparingly:
#   <!-- readme-run: skip REASON -->   the block is not run (say why)
#   <!-- readme-run: display -->       the block needs a display: it is run
#                                      only with --display, with DISPLAY kept
# Blocks of other languages (``` alone, ```text) are never run.
#
# --verbose shows every block's output, not only a failing one's.
#
# Exit status 0 when every block that was run succeeded, 1 otherwise (each
# failing block is shown with its README line, its text and its output).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
readme=$root/README.md
display=0
verbose=0
while (($#)); do
  case "$1" in
    --build) build=$(cd "$2" && pwd) || exit 2; shift 2 ;;
    --display) display=1; shift ;;
    --verbose) verbose=1; shift ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "readme-run: unknown option $1" >&2; exit 2 ;;
    *) readme=$1; shift ;;
  esac
done
[[ -f $readme ]] || { echo "readme-run: no such file $readme" >&2; exit 2; }
[[ -x $build/w95 ]] || { echo "readme-run: no build in $build (scripts/build.sh build)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/readme-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree/docs" "$tree/out/dist" "$scratch/blocks" "$scratch/tmp"
for entry in "$root"/* "$root"/.[!.]*; do
  name=$(basename "$entry")
  case "$name" in
    .git|build|build-*|out|docs) ;;
    *) [[ -e $entry ]] && ln -s "$entry" "$tree/$name" ;;
  esac
done
ln -s "$build" "$tree/build"
# The two disks in one folder, as scripts/demo.sh lays out the distribution.
if [[ -d $build/dist/DISK1 ]]; then
  cp -r "$build/dist/DISK1/." "$build/dist/DISK2/." "$tree/out/dist/"
fi

# Splits the README into blocks/N.sh, and blocks/N.info: "LINE MARK".
awk -v dir="$scratch/blocks" '
  function mark_of(line) {
    if (line ~ /^<!-- readme-run: skip/) return "skip"
    if (line ~ /^<!-- readme-run: display -->/) return "display"
    return "run"
  }
  state == 1 && /^```[ \t]*$/ { state = 0; close(file); previous = ""; next }
  state == 1 { print > file; next }
  state == 2 && /^```[ \t]*$/ { state = 0; previous = ""; next }
  state == 2 { next }
  /^```sh[ \t]*$/ {
    n++; state = 1; file = dir "/" n ".sh"
    printf "" > file
    print NR, mark_of(previous) > (dir "/" n ".info"); close(dir "/" n ".info")
    next
  }
  /^```/ { state = 2; next }
  { previous = $0 }
' "$readme"

ran=0 skipped=0 failed=0
for info in $(ls "$scratch/blocks"/*.info 2>/dev/null | sort -V); do
  n=$(basename "$info" .info)
  read -r line mark <"$info"
  block=$scratch/blocks/$n.sh
  if [[ $mark == skip || ($mark == display && $display == 0) ]]; then
    echo "readme-run: block at line $line: not run ($mark)"
    skipped=$((skipped + 1))
    continue
  fi
  keep_display=()
  [[ $mark == display ]] && keep_display=(DISPLAY="${DISPLAY:-}")
  start=$SECONDS
  (cd "$tree" && env -u DISPLAY -u W95_MACHINE -u W95_SCRIPT -u W95_CWD W95_DISPLAY=none \
      TMPDIR="$scratch/tmp" "${keep_display[@]}" bash -e -o pipefail "$block") \
      >"$scratch/blocks/$n.log" 2>&1 </dev/null
  status=$?
  ran=$((ran + 1))
  if ((status == 0)); then
    echo "readme-run: block at line $line: ok ($((SECONDS - start)) s)"
    ((verbose)) && cat "$scratch/blocks/$n.log"
  else
    failed=$((failed + 1))
    echo "readme-run: block at line $line: FAILED with exit status $status"
    echo "---- the block"
    cat "$block"
    echo "---- its output"
    tail -n 60 "$scratch/blocks/$n.log"
    echo "----"
  fi
done
echo "readme-run: $ran block(s) run, $failed failed, $skipped not run"
((ran > 0 && failed == 0))
