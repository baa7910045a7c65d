#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ (not part of the test command),
# then prints one table of every figure against its goal. A benchmark program
# gives its figures as lines "RATIO <name> <value> <goal> <unit> <yardstick>"
# (bench/common/ratio.h); a figure meets its goal when value <= goal.
# Arguments go to every benchmark program (e.g. --benchmark_filter=...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELK_BUILD_DIR:-$root/build}"
# No display is needed: the windows a benchmark makes in its own process are
# drawn off screen, and the starts of programs with a window run on the X
# server DISPLAY names or, without one, on an Xvfb with openbox of their own
# (bench/common/xdesktop.h), timed to their first painted window. Every
# figure names the machine's load it ran at.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
figures="$(mktemp)"
out="$(mktemp)"
trap 'rm -f "$figures" "$out"' EXIT
for b in "$build"/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" | tee "$out" || echo "== $(basename "$b") failed"
  grep '^RATIO ' "$out" >>"$figures" || true
done
echo
echo "== figures against their goals"
awk '
  BEGIN { printf "%-34s %10s %8s  %-4s  %s\n", "figure", "measured", "goal", "", "yardstick"; missed = 0 }
  $1 == "RATIO" {
    unit = $5; text = ""
    for (i = 6; i <= NF; ++i) text = text (i > 6 ? " " : "") $i
    ok = ($3 + 0 <= $4 + 0) ? "ok" : "MISS"
    if (ok == "MISS") ++missed
    printf "%-34s %9.2f%-2s %7g%-2s %-4s  %s\n", $2, $3, unit, $4, unit, ok, text
  }
  END { printf "%d figure(s) miss their goal\n", missed }
' "$figures"
