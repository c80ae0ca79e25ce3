#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each one for a bounded time, starting from the checked-in corpus.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Found inputs land in <build>/artifacts/<target>/; new corpus entries in
# <build>/corpus/<target>/ (kept between local runs, never in fuzz/corpus).
# The command loop is then fuzzed as long again without a sanitizer (whose
# shadow memory needs more address space than any limit), in <build>-limited,
# under an address-space limit of KESTRIX_FUZZ_ADDRESS_KB (default 8388608,
# 8 GiB, as match runners and containers set): Threads up to 256 and Hash up
# to 2048 then cannot always be had. Its corpus (seeds and this run's finds)
# is last replayed once under ThreadSanitizer, in <build>-tsan: its inputs
# interleave commands with running searches.
# KESTRIX_FUZZ_BUILD_DIR picks the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
scripts/ensure-deps.sh clang clang-rt
build_dir=${KESTRIX_FUZZ_BUILD_DIR:-build-fuzz}

# configure DIR [SETTING...]: a clang build of the fuzz targets in DIR.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DKESTRIX_FUZZ=ON -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF "$@"
}

status=0
summary=""
# finished LABEL LOG EXIT COUNT: the end of the log on failure (the report
# is there; the start only lists the corpus) and a line of the summary.
finished() {
  if [ "$3" -ne 0 ]; then
    tail -n 80 "$2"
    echo "== $1 FAILED (exit $3); inputs in $build_dir/artifacts/"
    status=1
  fi
  summary+="$1: $4, exit $3"$'\n'
}
executions() {
  local n
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
  echo "${n:-?}"
}

configure "$build_dir" -DKESTRIX_SANITIZE=address
cmake --build "$build_dir"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fen_fuzzer uci_fuzzer; do
    [ -x "$build_dir/fuzz/$t" ] && targets+=("$t")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Command sessions run slowly (real searches, a poll of up to 100 ms per
# "go"): let inputs be long from the start rather than grow into it.
uci_options=(-max_len=1024 -len_control=0 -dict=fuzz/uci_fuzzer.dict)

for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  artifacts="$build_dir/artifacts/$t/"
  log="$build_dir/$t.log"
  mkdir -p "$corpus" "$artifacts"
  extra=(-max_len=4096)
  [ -f "fuzz/$t.dict" ] && extra+=("-dict=fuzz/$t.dict")
  [ "$t" = uci_fuzzer ] && extra=("${uci_options[@]}")
  echo "== $t: ${seconds}s"
  rc=0
  "$build_dir/fuzz/$t" "$corpus" "fuzz/corpus/$t" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts" >"$log" 2>&1 || rc=$?
  finished "$t" "$log" "$rc" "$(executions "$log") executions"
done
if [[ " ${targets[*]} " == *" uci_fuzzer "* ]]; then
  limited_dir="$build_dir-limited"
  address_kb=${KESTRIX_FUZZ_ADDRESS_KB:-8388608}
  configure "$limited_dir" -DKESTRIX_SANITIZE=
  cmake --build "$limited_dir" --target uci_fuzzer
  log="$build_dir/uci_fuzzer-limited.log"
  label="uci_fuzzer under ulimit -v $address_kb"
  echo "== $label: ${seconds}s"
  rc=0
  (
    ulimit -v "$address_kb"
    "$limited_dir/fuzz/uci_fuzzer" "$build_dir/corpus/uci_fuzzer" fuzz/corpus/uci_fuzzer \
      "${uci_options[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/uci_fuzzer/limited-"
  ) >"$log" 2>&1 || rc=$?
  finished "$label" "$log" "$rc" "$(executions "$log") executions"

  tsan_dir="$build_dir-tsan"
  configure "$tsan_dir" -DKESTRIX_SANITIZE=thread
  cmake --build "$tsan_dir" --target uci_fuzzer
  log="$build_dir/uci_fuzzer-tsan.log"
  echo "== uci_fuzzer corpus under ThreadSanitizer"
  rc=0
  # Hash 2048 written once costs twice as much again in the sanitizer's shadow,
  # and a search of many threads on two cores crawls under it: one input may
  # take minutes. libFuzzer's own timeout interrupts the input inside the
  # sanitizer, which can leave the process wedged, so the bound is an outer one.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" timeout --kill-after=10 1200 \
    "$tsan_dir/fuzz/uci_fuzzer" -runs=0 -rss_limit_mb=8192 -timeout=1200 \
    -artifact_prefix="$build_dir/artifacts/uci_fuzzer/tsan-" \
    "$build_dir/corpus/uci_fuzzer" fuzz/corpus/uci_fuzzer >"$log" 2>&1 || rc=$?
  replayed=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
  finished "uci_fuzzer corpus under ThreadSanitizer" "$log" "$rc" "${replayed:-?} inputs replayed"
fi

echo "== fuzzing summary"
printf '%s' "$summary"
exit "$status"
