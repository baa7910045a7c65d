#!/usr/bin/env bash
# Sets up, builds and starts velk6 on the program folder build/bin, which the
# build fills from data/ (a ready, writable program folder). A program folder
# without Options.dat has not run yet: the first-run program welcome builds
# the file and shows its welcome text, and velk6 starts once it is closed.
# Arguments go to velk6.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELK_BUILD_DIR:-$root/build}"
folder="${VELK_PROGRAM_FOLDER:-$build/bin}"
if [ ! -e "$folder/Options.dat" ] && [ -x "$build/bin/welcome" ]; then
  VELK_PROGRAM_FOLDER="$folder" "$build/bin/welcome" || true
fi
exec "$build/bin/velk6" "$@"
