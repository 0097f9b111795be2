#!/usr/bin/env bash
# Builds and runs every test: a plain build with warnings as errors, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer build
# (tests labelled "threaded") and a short fuzz run of every file reader.
# BROKEL_TEST_QUICK=1 runs the plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install-deps.sh
JOBS=$(nproc)
# CI builds a fresh clone in a new folder each time: paths below the checkout
# are hashed relative to it, so the compiler cache serves every clone.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# Window tests need an X server; a private Xvfb is started for this run.
XVFB_PID=""
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
for n in $(seq 91 140); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    break
  fi
done
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}

echo "== plain build"
build build/test-plain -DBROKEL_WERROR=ON
ctest --test-dir build/test-plain -j"$JOBS" --output-on-failure

[ "${BROKEL_TEST_QUICK:-0}" = 1 ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build build/test-asan -DBROKEL_WERROR=ON -DBROKEL_SANITIZE=address,undefined -DBROKEL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/test-asan -j"$JOBS" --output-on-failure

echo "== ThreadSanitizer (threaded tests)"
build build/test-tsan -DBROKEL_WERROR=ON -DBROKEL_SANITIZE=thread -DBROKEL_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizer/tsan.supp \
  ctest --test-dir build/test-tsan -L threaded -j"$JOBS" --output-on-failure

echo "== fuzz smoke runs"
CC=clang CXX=clang++ build build/test-fuzz -DBROKEL_FUZZ=ON -DBROKEL_BENCH=OFF
CORPUS=build/test-fuzz/corpus
rm -rf "$CORPUS"
build/test-fuzz/tests/fuzz/fuzz_seeds "$CORPUS"
shopt -s nullglob
for bin in build/test-fuzz/tests/fuzz/fuzz_*; do
  name=$(basename "$bin")
  [ "$name" = fuzz_seeds ] && continue
  mkdir -p "$CORPUS/$name"
  echo "-- $name"
  "$bin" -runs="${BROKEL_FUZZ_RUNS:-20000}" -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
    "$CORPUS/$name" 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
echo "all test builds passed"
