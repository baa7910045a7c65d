#!/usr/bin/env bash
# Sets up, builds and starts velk6 on the program folder build/bin, which the
# build fills from data/ (a ready, writable program folder). Arguments go to velk6.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELK_BUILD_DIR:-$root/build}"
exec "$build/bin/velk6" "$@"
