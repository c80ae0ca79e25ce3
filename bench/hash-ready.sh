#!/usr/bin/env bash
# Whether a large Hash costs the first search anything, through the real
# engine over UCI, every search in a fresh process:
#  1. the first search's nodes per second ("go movetime", KESTRIX_READY_MOVETIME
#     ms, default 2000; nodes and time of the last info line) at Hash 16, 512
#     and 2048, at Threads 2 and 4, from the start position and kiwipete, in
#     KESTRIX_READY_ROUNDS rounds (default 3) whose order of sizes rotates;
#     medians, and Hash 512 and 2048 over Hash 16 (goal: at least 0.9);
#  2. the time from "setoption name Hash value 2048" to "readyok" at Threads
#     1, 2 and 4 (goal: within 1 s), median of the rounds;
#  3. the peak resident memory (VmHWM) of the engine at Threads 2, Hash 2048,
#     after one search, over the idle engine and over Hash.
#
#   bench/hash-ready.sh [--quick]
#
# --quick: one round of 300 ms searches, for checking the script.
# KESTRIX_ENGINE runs that binary instead of building one in
# KESTRIX_BUILD_DIR (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${KESTRIX_READY_ROUNDS:-3}
movetime=${KESTRIX_READY_MOVETIME:-2000}
if [ "${1:-}" = --quick ]; then rounds=1 movetime=300; fi
sizes=(16 512 2048)

source bench/engine-binary.sh
engine=$(realpath "$engine")

bench_name=hash-ready
source bench/uci-session.sh
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }

# start THREADS HASH: a fresh engine with those settings, ready.
start() { start_engine "setoption name Threads value $1" "setoption name Hash value $2"; }
kb() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }

kiwipete="fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
echo "engine $engine, $(nproc) processors"

# ---- 1. the first search's nodes per second ----
echo
echo "first search's nodes per second, go movetime $movetime, median of $rounds rounds:"
for threads in 2 4; do
  for name in startpos kiwipete; do
    position=startpos
    [ "$name" = kiwipete ] && position=$kiwipete
    declare -A rates=()
    for ((r = 0; r < rounds; r++)); do
      for ((k = 0; k < ${#sizes[@]}; k++)); do
        hash=${sizes[$(((k + r) % ${#sizes[@]}))]}
        start "$threads" "$hash"
        search "$position" "movetime $movetime"
        finish
        rates[$hash]+="$(last_nps) "
      done
    done
    declare -A nps=()
    for hash in "${sizes[@]}"; do nps[$hash]=$(tr ' ' '\n' <<<"${rates[$hash]}" | grep . | median); done
    printf '  Threads %d %-9s Hash 16 %10.0f  512 %10.0f  2048 %10.0f nps;' "$threads" "$name" \
      "${nps[16]}" "${nps[512]}" "${nps[2048]}"
    printf '  512/16 %s  2048/16 %s\n' "$(ratio "${nps[512]}" "${nps[16]}")" \
      "$(ratio "${nps[2048]}" "${nps[16]}")"
    unset rates nps
  done
done

# ---- 2. Hash 2048 to readyok ----
echo
echo "\"setoption name Hash value 2048\" to \"readyok\", median of $rounds rounds:"
for threads in 1 2 4; do
  times=""
  for ((r = 0; r < rounds; r++)); do
    start "$threads" 16
    t0=$EPOCHREALTIME
    send "setoption name Hash value 2048"
    send isready
    await readyok 120
    times+="$(ms_since "$t0") "
    finish
  done
  printf '  Threads %d: %s ms (%s)\n' "$threads" "$(tr ' ' '\n' <<<"$times" | grep . | median)" "$times"
done

# ---- 3. peak resident memory ----
echo
start 2 16
idle=$(kb VmRSS)
send "setoption name Hash value 2048"
send "position startpos"
send "go movetime $movetime"
await bestmove 900
peak=$(kb VmHWM)
finish
printf 'peak resident memory at Threads 2, Hash 2048: %d KiB over idle, %d KiB over idle + Hash\n' \
  "$((peak - idle))" "$((peak - idle - 2048 * 1024))"
