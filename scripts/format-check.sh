#!/usr/bin/env bash
# Checks that every C and C++ source follows the checked-in .clang-format.
# Names each file that differs; exits 1 when any does.
#   scripts/format-check.sh          every tracked source
#   scripts/format-check.sh FILE...  only these
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
fi
bad=0
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "format: $f differs from .clang-format (clang-format -i $f)"
    bad=1
  fi
done
exit $bad
