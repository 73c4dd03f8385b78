#!/usr/bin/env bash
# Runs the speed benchmarks of the simulated machine and prints one table:
# each figure beside its goal.  The build folder is the first argument
# (default build); it must have been built with SETUP_BENCH on.
#   - the copy walk against `cp -r` of the same bytes (bench/copy_bench;
#     COPY_BENCH_FILES and COPY_BENCH_MB make it smaller)
#   - RegSetValueExA, RegCreateKeyExA, RegDeleteValueA at 100 and 100,000
#     values, WritePrivateProfileStringA at 10 and 10,000 INI lines
#     (bench/reg_bench: medians of 200 calls at the small size, 20 at the
#     large one, so that the run stays within minutes)
#   - InfGetValue per key at 8,000 components (bench/inf_bench)
#   - an unattended run of the sample distribution (INSTALL.EXE /f /nr) in
#     fresh machines at clock speed 1 and 10: wall time, and the waiting
#     time (wall minus the processor time of all its processes)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for program in copy_bench reg_bench inf_bench; do
  [[ -x $build/bench/$program ]] || { echo "bench.sh: $build/bench/$program not built" >&2; exit 1; }
done
work=$(mktemp -d /tmp/bench-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "copy walk against cp -r ..." >&2
"$build/bench/copy_bench" > "$work/copy.txt"
echo "registry and INI writes ..." >&2
"$build/bench/reg_bench" --benchmark_out="$work/reg.json" --benchmark_out_format=json > "$work/reg.txt"
echo "InfGetValue at 8,000 components ..." >&2
"$build/bench/inf_bench" --benchmark_filter='/8000' --benchmark_out="$work/inf.json" \
  --benchmark_out_format=json > "$work/inf.txt"

echo "unattended runs of the sample at clock speed 1 and 10 ..." >&2
mkdir -p "$work/dist"
cp -r "$build"/dist/DISK1/. "$build"/dist/DISK2/. "$work/dist"/
for speed in 1 10; do
  "$build/w95" new "$work/m$speed" --clock-speed "$speed" --drive "D=$work/dist" \
    --adapter "Korvex Phantom 3D 7000 PCI" > /dev/null
done

python3 - "$build" "$work" <<'EOF'
import json, os, re, resource, subprocess, sys, time

build, work = sys.argv[1], sys.argv[2]
rows = []

def row(what, figure, goal):
    rows.append((what, figure, goal))

text = open(os.path.join(work, "copy.txt")).read()
m = re.search(r"(\d+) files, ([\d.]+) MB: install ([\d.]+) s, cp -r ([\d.]+) s, ratio ([\d.]+)", text)
if m:
    files, mb, walk, cp, ratio = m.groups()
    row(f"copy walk, {files} files / {mb} MB", f"{walk} s", "")
    row("cp -r of the same bytes, same disk", f"{cp} s", "")
    row("copy walk / cp -r", f"{ratio}x", "<= 1.3x")
else:
    row("copy walk / cp -r", "no result (see copy_bench)", "<= 1.3x")

names = {"BM_RegSetValueExA": ("RegSetValueExA", "values"),
         "BM_RegCreateKeyExA": ("RegCreateKeyExA", "values"),
         "BM_RegDeleteValueA": ("RegDeleteValueA", "values"),
         "BM_WritePrivateProfileStringA": ("WritePrivateProfileStringA", "INI lines")}
for b in json.load(open(os.path.join(work, "reg.json")))["benchmarks"]:
    base, size = b["name"].split("/")[:2]
    what, unit = names[base]
    figure = f"{b['median_us']:.1f} us" if "median_us" in b else "failed: " + b.get("error_message", "")
    row(f"{what}, {int(size):,} {unit} (median of {b['iterations']})", figure, "<= 20 us")

for b in json.load(open(os.path.join(work, "inf.json")))["benchmarks"]:
    row("InfGetValue per key, 8,000 components", f"{b['time_per_lookup'] * 1e6:.2f} us", "<= 2 us")

def children_cpu():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime

waits = {}
for speed in (1, 10):
    env = dict(os.environ, W95_MACHINE=os.path.join(work, f"m{speed}"), W95_DISPLAY="none",
               W95_CWD="D:\\")
    cpu, start = children_cpu(), time.monotonic()
    status = subprocess.run([os.path.join(build, "w95"), "run", "D:\\INSTALL.EXE", "/f", "/nr"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    wall, cpu = time.monotonic() - start, children_cpu() - cpu
    waits[speed] = wall - cpu
    note = "" if status == 0 else f", exit status {status}"
    row(f"sample run, clock speed {speed}: wall (waiting)", f"{wall:.2f} s ({wall - cpu:.2f} s){note}",
        "" if speed == 1 else "waiting ~ 1/10 of speed 1")
if waits[1] > 0:
    row("waiting at speed 10 / at speed 1", f"{waits[10] / waits[1]:.2f}", "~ 0.10")

width = max(len(r[0]) for r in rows)
fig = max(len(r[1]) for r in rows)
print(f"{'measurement':<{width}}  {'figure':>{fig}}  goal")
for what, figure, goal in rows:
    print(f"{what:<{width}}  {figure:>{fig}}  {goal}")
print("\nThe large registry and INI cases time 20 calls each (200 at the small sizes) so that "
      "the run ends in minutes; their medians rest on few samples.")
EOF
