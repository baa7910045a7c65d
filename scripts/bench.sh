#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ (not part of the test command).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELK_BUILD_DIR:-$root/build}"
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
