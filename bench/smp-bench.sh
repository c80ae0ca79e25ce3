#!/usr/bin/env bash
# Parallel search on the machine at hand, through the real engine over UCI,
# every search in a fresh process:
#  1. nodes per second at Threads 1, 2 and 4 from the start position and
#     kiwipete ("go movetime", KESTRIX_SMP_MOVETIME ms, default 3000; nodes
#     and time of the last info line), in KESTRIX_SMP_ROUNDS rounds (default
#     5) whose order of thread counts rotates; medians, and Threads 2 over 1
#     and 4 over 2;
#  2. the time from "go depth N" to "bestmove" at Threads 1, 2 and 4 over the
#     positions of the command-line bench (diag/cli_bench.cpp), N per position
#     the deepest iteration that Threads 1 completes within
#     KESTRIX_SMP_DEPTH_MS (default 2000) of a first search, or
#     KESTRIX_SMP_DEPTH for every position; averages, and 1 over 2 and 4;
#  3. the peak resident memory (VmHWM) of the engine at Threads 1, 2 and 4
#     after a "go movetime" with Hash KESTRIX_SMP_HASH MB (default 16, also
#     the Hash of the other searches), over the idle engine and over Hash;
#  4. with --sprt: an SPRT of Threads 2 against Threads 1 (elo0 0, elo1 20)
#     at 8+0.08, one game at a time, by tests/games/match.js; KESTRIX_SMP_GAMES
#     bounds it (default 20000), KESTRIX_SMP_SEED seeds its openings. To run
#     it in parts, give the next part another seed and the record so far as
#     KESTRIX_SMP_PRIOR=wins,draws,losses (from its last "SPRT after" line).
#
#   bench/smp-bench.sh [--quick] [--sprt] [--skip nps,depth,memory]
#
# --quick shortens every figure (1 round, 500 ms searches, depths within
# 200 ms): for checking the script, not for figures. KESTRIX_ENGINE runs that
# binary instead of building one in KESTRIX_BUILD_DIR (default build-bench).
# Where the engine offers fewer threads than asked, it says so and runs
# anyway, so the ratios then measure the noise.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0 sprt=0 skip=""
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --sprt) sprt=1 ;;
    --skip)
      skip=${2:-}
      shift
      ;;
    *)
      echo "usage: $0 [--quick] [--sprt] [--skip nps,depth,memory]" >&2
      exit 2
      ;;
  esac
  shift
done
skipped() { [[ ",$skip," == *",$1,"* ]]; }

rounds=${KESTRIX_SMP_ROUNDS:-5}
movetime=${KESTRIX_SMP_MOVETIME:-3000}
depth_ms=${KESTRIX_SMP_DEPTH_MS:-2000}
hash=${KESTRIX_SMP_HASH:-16}
if [ "$quick" = 1 ]; then
  rounds=1 movetime=500 depth_ms=200
fi
counts=(1 2 4)

source bench/engine-binary.sh
engine=$(realpath "$engine")

# ---- one engine process at a time ----

bench_name=smp-bench
source bench/uci-session.sh

# start THREADS: a fresh engine with the given Threads and Hash, ready.
start() { start_engine "setoption name Hash value $hash" "setoption name Threads value $1"; }

# The most threads the engine offers, from its "uci" answer.
start 1
finish
[ -n "$max_threads" ] || fail "the engine offers no Threads option"
for n in "${counts[@]}"; do
  if [ "$n" -gt "$max_threads" ]; then
    echo "note: the engine offers at most $max_threads thread(s); Threads $n is asked anyway" >&2
  fi
done
echo "engine $engine, $(nproc) processors, Hash $hash MB"

kiwipete="fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

# ---- 1. nodes per second ----
if ! skipped nps; then
  echo
  echo "nodes per second, go movetime $movetime, median of $rounds rounds:"
  for name in startpos kiwipete; do
    position=startpos
    [ "$name" = kiwipete ] && position=$kiwipete
    declare -A rates=()
    for ((r = 0; r < rounds; r++)); do
      for ((k = 0; k < ${#counts[@]}; k++)); do
        n=${counts[$(((k + r) % ${#counts[@]}))]}
        start "$n"
        search "$position" "movetime $movetime"
        finish
        rates[$n]+="$(last_nps) "
      done
    done
    declare -A nps=()
    for n in "${counts[@]}"; do nps[$n]=$(tr ' ' '\n' <<<"${rates[$n]}" | grep . | median); done
    printf '  %-9s Threads 1 %12.0f  Threads 2 %12.0f  Threads 4 %12.0f nps\n' "$name" \
      "${nps[1]}" "${nps[2]}" "${nps[4]}"
    printf '  %-9s nps Threads 2 / Threads 1: %s   Threads 4 / Threads 2: %s\n' "$name" \
      "$(ratio "${nps[2]}" "${nps[1]}")" "$(ratio "${nps[4]}" "${nps[2]}")"
    unset rates nps
  done
fi

# ---- 2. time to depth ----
if ! skipped depth; then
  positions=()
  depths=()
  while IFS='|' read -r position d; do
    positions+=("$position")
    depths+=("$d")
  done < <(sed -n 's/^ *{"\(.*\)", \([0-9]*\)},$/\1|\2/p' diag/cli_bench.cpp)
  [ ${#positions[@]} -gt 0 ] || fail "no bench positions found in diag/cli_bench.cpp"
  echo
  if [ -n "${KESTRIX_SMP_DEPTH:-}" ]; then
    echo "time to depth ${KESTRIX_SMP_DEPTH} over ${#positions[@]} bench positions:"
  else
    echo "time to depth over ${#positions[@]} bench positions (depth: what Threads 1 completes" \
      "within $depth_ms ms):"
  fi
  declare -A total=()
  for n in "${counts[@]}"; do total[$n]=0; done
  for ((p = 0; p < ${#positions[@]}; p++)); do
    position=${positions[$p]}
    if [ -n "${KESTRIX_SMP_DEPTH:-}" ]; then
      d=$KESTRIX_SMP_DEPTH
    else
      # The info lines of a search twice that long tell each depth's time.
      start 1
      send ucinewgame
      send "position $position"
      send "go movetime $((2 * depth_ms))"
      d=1
      while IFS= read -r -t 900 line <&"$from"; do
        case $line in
          "info nodes "*)
            [ "$(field time "$line")" -le "$depth_ms" ] && d=$(field depth "$line")
            ;;
          bestmove*) break ;;
        esac
      done
      finish
    fi
    declare -A took=()
    for ((k = 0; k < ${#counts[@]}; k++)); do
      n=${counts[$(((k + p) % ${#counts[@]}))]}
      start "$n"
      search "$position" "depth $d"
      finish
      took[$n]=$elapsed_ms
      total[$n]=$((total[$n] + elapsed_ms))
    done
    printf '  %2d depth %2d: Threads 1 %6d ms  Threads 2 %6d ms  Threads 4 %6d ms  (%s)\n' \
      "$((p + 1))" "$d" "${took[1]}" "${took[2]}" "${took[4]}" "$position"
    unset took
  done
  count=${#positions[@]}
  printf '  average ms to depth: Threads 1 %.0f  Threads 2 %.0f  Threads 4 %.0f\n' \
    "$(ratio "${total[1]}" "$count")" "$(ratio "${total[2]}" "$count")" \
    "$(ratio "${total[4]}" "$count")"
  printf '  time to depth speed-up: Threads 1 / Threads 2: %s   Threads 1 / Threads 4: %s\n' \
    "$(ratio "${total[1]}" "${total[2]}")" "$(ratio "${total[1]}" "${total[4]}")"
fi

# ---- 3. peak resident memory ----
if ! skipped memory; then
  echo
  echo "peak resident memory (VmHWM) after go movetime $movetime from the start position," \
    "Hash $hash MB:"
  kb() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }
  declare -A peak=()
  for n in "${counts[@]}"; do
    start "$n"
    idle=$(kb VmRSS)
    search startpos "movetime $movetime"
    peak[$n]=$(kb VmHWM)
    finish
    printf '  Threads %d: peak %7d KiB, idle %7d KiB, peak over idle + Hash %6d KiB, hashfull %s\n' \
      "$n" "${peak[$n]}" "$idle" "$((peak[$n] - idle - hash * 1024))" \
      "$(field hashfull "$last_info")"
  done
  printf '  per thread beyond the first: %d KiB (Threads 4 - Threads 1) / 3\n' \
    "$(((peak[4] - peak[1]) / 3))"
fi

# ---- 4. games ----
if [ "$sprt" = 1 ]; then
  echo
  echo "SPRT Threads 2 against Threads 1, 8+0.08, one game at a time:"
  scripts/ensure-deps.sh node
  (cd tests/games && { [ -f node_modules/chess.js/package.json ] ||
    npm ci --no-audit --no-fund >/dev/null; })
  prior=()
  [ -n "${KESTRIX_SMP_PRIOR:-}" ] && prior=(--prior "$KESTRIX_SMP_PRIOR")
  # Every line but those of games played out without a fault.
  node tests/games/match.js --engine "$engine" --opponent "$engine" \
    --engine-option "Threads=2" --opponent-option "Threads=1" \
    --engine-option "Hash=$hash" --opponent-option "Hash=$hash" \
    --tc 8+0.08 --jobs 1 --sprt --elo0 0 --elo1 20 \
    --games "${KESTRIX_SMP_GAMES:-20000}" --seed "${KESTRIX_SMP_SEED:-20261215}" "${prior[@]}" |
    grep --line-buffered -v -E '^game [0-9]+: .*: (1-0|0-1|1/2-1/2) '
fi
