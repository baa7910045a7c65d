#!/usr/bin/env bash
# Builds the tree with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer into build-sanitize/ and runs every test there through ctest.
# Arguments go to ctest (e.g. -R DocList). VELK_JOBS sets the parallelism.
#
# Not part of the test command: the instrumented build and run take far longer.
# The suppressions in sanitize-lsan.supp name system libraries only; a finding
# in our own code is mended, never suppressed. The reports of every process
# are kept in build-sanitize/sanitizer-reports/ and printed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${VELK_SANITIZE_DIR:-$root/build-sanitize}"
jobs="${VELK_JOBS:-$(nproc)}"

# A cache of its own: instrumented objects would only push the plain build's
# objects out of the shared cache.
export CCACHE_DIR="${VELK_SANITIZE_CCACHE_DIR:-$HOME/.cache/ccache-sanitize}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

# Also in force while building: test discovery runs the test executables.
# Options already set come last and win (fast_unwind_on_malloc=0, say, for
# whole stacks through the system libraries built without frame pointers).
#
# intercept_tls_get_addr=0: this compiler's leak checker guesses where a
# dynamic TLS block starts from its address, and a block that malloc places
# 16 bytes past a page boundary makes it read a header that is not there;
# its tracer then dies with "Tracer caught signal 11" at exit, depending only
# on where the block landed (the length of argv[0] was enough to move it).
# Without the interception dynamic TLS is not scanned as a root, which can
# only add reports, never hide one.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

if [ ! -f "$build/build.ninja" ]; then
  # Unoptimised with line tables only: the instrumented build takes a third
  # of the time of -O1 -g, and every finding still names file and line.
  flags="-O0 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer"
  # Warnings fail the test command's build; this one looks for faults at run
  # time and is not held to an instrumented compile's warnings.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DVELK_BUILD_BENCH=OFF -DVELK_BUILD_FUZZ=OFF -DVELK_WERROR=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" -j "$jobs"

# Every process writes its reports into one folder, so that a finding in a
# program a test starts (velk6, a companion, a peer) counts even where the
# test does not look at that program's exit code.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan:log_exe_name=1"
export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/ubsan:log_exe_name=1"

export QT_QPA_PLATFORM=offscreen
# Without a session bus, a program on X (the X tests' programs) has libdbus
# fork to autolaunch one. Under the sanitizers that child can stop for good
# on an allocator lock another thread held at the fork, spinning, and the
# program waits on it: its window never came (four X tests failed so, their
# children still spinning an hour later). A bus address that does not exist
# leaves the connection failing at once, with no fork.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/velk-sanitize-bus}"
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 1800 "$@" || status=$?
found=("$reports"/*)
if [ -e "${found[0]}" ]; then
  for f in "${found[@]}"; do
    echo "== $f"
    cat "$f"
  done
  echo "sanitize: ${#found[@]} report(s) in $reports"
  status=1
fi
exit "$status"
