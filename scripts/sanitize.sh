#!/usr/bin/env bash
# Builds Kestrix and its tests under a sanitizer and runs the unit and
# end-to-end tests. Any sanitizer report, in a test process or in an engine
# child that an end-to-end test started, fails the run.
#
#   scripts/sanitize.sh address   # AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/sanitize.sh thread    # ThreadSanitizer
#
# KESTRIX_BUILD_DIR picks the build folder (default build-<mode>),
# KESTRIX_CTEST_ARGS adds ctest arguments. Tests whose name contains "Slow"
# are left out. Where node and npm are installed, the sanitized engine then
# plays a few self-play games of its own (other openings than the default
# run's), with one thread and with two, and two Search Modern games with two
# threads, so that whole games run under the sanitizer as well.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  address | thread) ;;
  *)
    echo "usage: $0 address|thread" >&2
    exit 2
    ;;
esac

scripts/ensure-deps.sh clang
build_dir=${KESTRIX_BUILD_DIR:-build-$mode}
log_dir="$(pwd)/$build_dir/sanitizer-logs"

# clang and gcc both work; clang is the one the fuzzers need anyway.
compilers=()
if command -v clang++ >/dev/null; then
  compilers=(-DCMAKE_CXX_COMPILER=clang++)
fi

# -O1 keeps the searches quick enough for the end-to-end tests' time limits
# while keeping asserts and usable stacks.
cmake -S . -B "$build_dir" -G Ninja "${compilers[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DKESTRIX_SANITIZE="$mode" -DKESTRIX_BENCH=OFF
cmake --build "$build_dir"

rm -rf "$log_dir"
mkdir -p "$log_dir"
# Reports go to files as well as ending the process: an engine child that an
# end-to-end test merely closes would otherwise die unnoticed.
common="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="$common:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$log_dir/asan"
export UBSAN_OPTIONS="$common:log_path=$log_dir/ubsan"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:log_path=$log_dir/tsan"

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" \
  -E 'Slow|SelfPlay' ${KESTRIX_CTEST_ARGS:-} || status=$?

if [ "$status" -eq 0 ] && command -v node >/dev/null && command -v npm >/dev/null; then
  seed=$([ "$mode" = address ] && echo 1001 || echo 2002)
  (cd tests/games && { [ -f node_modules/chess.js/package.json ] || npm ci --no-audit --no-fund; } &&
    node selfplay.js --engine "../../$build_dir/kestrix" --games "${KESTRIX_SANITIZE_GAMES:-5}" \
      --seed "$seed" --time-scale 3 &&
    # The parallel search plays whole games too.
    node selfplay.js --engine "../../$build_dir/kestrix" --games "${KESTRIX_SANITIZE_GAMES:-5}" \
      --seed "$((seed + 1))" --time-scale 3 --threads 2 &&
    # So does Search Modern's.
    node selfplay.js --engine "../../$build_dir/kestrix" --games 2 --depth 6 \
      --seed "$((seed + 2))" --time-scale 3 --threads 2 --engine-option Search=Modern) ||
    status=$?
fi

reports=$(find "$log_dir" -type f | sort)
if [ -n "$reports" ]; then
  echo "Sanitizer reports ($mode):"
  for report in $reports; do
    echo "==== $report"
    cat "$report"
  done
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "Sanitizer run ($mode) failed" >&2
fi
exit "$status"
