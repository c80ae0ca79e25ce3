#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each one for a bounded time, starting from the checked-in corpus.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Found inputs land in <build>/artifacts/<target>/; new corpus entries in
# <build>/corpus/<target>/ (kept between local runs, never in fuzz/corpus).
# The command-loop corpus (seeds and this run's finds) is then replayed once
# under ThreadSanitizer, in <build>-tsan: its inputs interleave commands with
# running searches.
# KESTRIX_FUZZ_BUILD_DIR picks the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
scripts/ensure-deps.sh clang clang-rt
build_dir=${KESTRIX_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DKESTRIX_FUZZ=ON -DKESTRIX_SANITIZE=address -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
cmake --build "$build_dir"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fen_fuzzer uci_fuzzer; do
    [ -x "$build_dir/fuzz/$t" ] && targets+=("$t")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
summary=""
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  artifacts="$build_dir/artifacts/$t/"
  log="$build_dir/$t.log"
  mkdir -p "$corpus" "$artifacts"
  extra=(-max_len=4096)
  [ -f "fuzz/$t.dict" ] && extra+=("-dict=fuzz/$t.dict")
  # Command sessions run slowly (real searches, a poll of up to 100 ms per
  # "go"): let inputs be long from the start rather than grow into it.
  [ "$t" = uci_fuzzer ] && extra=(-max_len=1024 -len_control=0 "-dict=fuzz/$t.dict")
  echo "== $t: ${seconds}s"
  rc=0
  "$build_dir/fuzz/$t" "$corpus" "fuzz/corpus/$t" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$rc" -ne 0 ]; then
    # The report is at the end of the log; the start only lists the corpus.
    tail -n 80 "$log"
    echo "== $t FAILED (exit $rc); inputs in $artifacts"
    status=1
  fi
  summary+="$t: ${runs:-?} executions, exit $rc"$'\n'
done
if [[ " ${targets[*]} " == *" uci_fuzzer "* ]]; then
  tsan_dir="$build_dir-tsan"
  cmake -S . -B "$tsan_dir" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DKESTRIX_FUZZ=ON -DKESTRIX_SANITIZE=thread -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
  cmake --build "$tsan_dir" --target uci_fuzzer
  log="$build_dir/uci_fuzzer-tsan.log"
  echo "== uci_fuzzer corpus under ThreadSanitizer"
  rc=0
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan_dir/fuzz/uci_fuzzer" -runs=0 \
    -timeout=60 -artifact_prefix="$build_dir/artifacts/uci_fuzzer/tsan-" \
    "$build_dir/corpus/uci_fuzzer" fuzz/corpus/uci_fuzzer >"$log" 2>&1 || rc=$?
  replayed=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
  if [ "$rc" -ne 0 ]; then
    tail -n 80 "$log"
    echo "== uci_fuzzer corpus under ThreadSanitizer FAILED (exit $rc)"
    status=1
  fi
  summary+="uci_fuzzer corpus under ThreadSanitizer: ${replayed:-?} inputs replayed, exit $rc"$'\n'
fi

echo "== fuzzing summary"
printf '%s' "$summary"
exit "$status"
