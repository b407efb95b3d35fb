#!/usr/bin/env bash
# Runs a test program on a virtual display of its own (Xvfb, 1920×1080 at 24 bits, Mesa's software
# renderer on two threads unless LP_NUM_THREADS says otherwise: the test tree runs one window test
# per two cores) with a private runtime folder, so that no desktop session of the user's is
# reached. Listing the tests needs no display.
#
# Leak checking is off here: LeakSanitizer's tracer faults on the thread storage of the software
# renderer's worker threads at its check, and Mesa's driver, unloaded with the last context, leaves
# leaks no suppression can name. The platform layer's own tests without a display
# keep the check.
set -euo pipefail
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
XDG_RUNTIME_DIR=$runtime LP_NUM_THREADS=${LP_NUM_THREADS:-2} xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
