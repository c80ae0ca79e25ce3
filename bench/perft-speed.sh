#!/usr/bin/env bash
# Perft leaf rate of kestrix-perft on the start position (depth 6) and on
# "kiwipete" (depth 5), next to Stockfish's "go perft" on the same positions
# in the same run, as a yardstick only. Stockfish is installed from the
# Debian package if missing; --no-stockfish skips it. Each figure is the best
# of KESTRIX_PERFT_RUNS runs (default 3) in processor time, the engines
# taking turns, start-up time subtracted.
#
#   bench/perft-speed.sh [--no-stockfish]
set -euo pipefail
cd "$(dirname "$0")/.."

compare=1
[ "${1:-}" = "--no-stockfish" ] && compare=0
runs=${KESTRIX_PERFT_RUNS:-3}
build_dir=${KESTRIX_BUILD_DIR:-build-bench}

scripts/ensure-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target kestrix-perft >/dev/null
perft="$build_dir/tools/kestrix-perft"

stockfish=""
if [ "$compare" = 1 ]; then
  stockfish=$(command -v stockfish || true)
  [ -z "$stockfish" ] && [ -x /usr/games/stockfish ] && stockfish=/usr/games/stockfish
  if [ -z "$stockfish" ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    echo "Installing stockfish (yardstick only)..." >&2
    if $sudo_cmd apt-get install -y -qq stockfish >/dev/null 2>&1 ||
      { $sudo_cmd apt-get update -qq && $sudo_cmd apt-get install -y -qq stockfish >/dev/null; }; then
      stockfish=$(command -v stockfish || echo /usr/games/stockfish)
    else
      echo "stockfish could not be installed: no comparison" >&2
    fi
  fi
fi

# Processor time (user + system) of one command, in nanoseconds: less
# disturbed than wall time by other work on a shared machine.
cpu_ns() {
  local TIMEFORMAT='%3U %3S' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$times" 'BEGIN { split(t, a, " "); printf "%d", (a[1] + a[2]) * 1e9 }'
}

kestrix() { "$perft" "$1" "$2"; }
kestrix_leaves() { "$perft" "$1" "$2" | sed -n 's/^Nodes: //p'; }
stockfish() { printf 'position fen %s\ngo perft %d\nquit\n' "$1" "$2" | "$stockfish"; }
stockfish_leaves() { stockfish "$1" "$2" | sed -n 's/^Nodes searched: //p'; }

# Best processor time of $runs runs at the depth asked, less the best time at
# depth 1 (start-up); the engines take turns so that both see the same load.
# Sets ours and theirs (nanoseconds).
measure() {
  local fen=$1 depth=$2 i t
  local ours_best="" ours_base="" theirs_best="" theirs_base=""
  for ((i = 0; i < runs; i++)); do
    t=$(cpu_ns kestrix "$fen" 1); { [ -z "$ours_base" ] || [ "$t" -lt "$ours_base" ]; } && ours_base=$t
    t=$(cpu_ns kestrix "$fen" "$depth"); { [ -z "$ours_best" ] || [ "$t" -lt "$ours_best" ]; } && ours_best=$t
    [ -n "$stockfish" ] || continue
    t=$(cpu_ns stockfish "$fen" 1); { [ -z "$theirs_base" ] || [ "$t" -lt "$theirs_base" ]; } && theirs_base=$t
    t=$(cpu_ns stockfish "$fen" "$depth"); { [ -z "$theirs_best" ] || [ "$t" -lt "$theirs_best" ]; } && theirs_best=$t
  done
  ours=$((ours_best - ours_base))
  theirs=$((${theirs_best:-1} - ${theirs_base:-0}))
  [ "$ours" -gt 0 ] || ours=1
  [ "$theirs" -gt 0 ] || theirs=1
}

rate() { awk -v n="$2" -v t="$1" 'BEGIN { printf "%.1f", n / (t / 1e9) / 1e6 }'; }

printf '%-22s %12s %10s %14s' "position" "leaves" "seconds" "Mleaves/s"
[ -n "$stockfish" ] && printf ' %14s %8s' "stockfish M/s" "ratio"
echo
while IFS='|' read -r name fen depth; do
  leaves=$(kestrix_leaves "$fen" "$depth")
  measure "$fen" "$depth"
  our_rate=$(rate "$ours" "$leaves")
  printf '%-22s %12s %10s %14s' "$name" "$leaves" \
    "$(awk -v t="$ours" 'BEGIN { printf "%.3f", t / 1e9 }')" "$our_rate"
  if [ -n "$stockfish" ]; then
    their_leaves=$(stockfish_leaves "$fen" "$depth")
    [ "$their_leaves" = "$leaves" ] || echo " (stockfish counts $their_leaves leaves)" >&2
    their_rate=$(rate "$theirs" "$their_leaves")
    printf ' %14s %8s' "$their_rate" \
      "$(awk -v a="$our_rate" -v b="$their_rate" 'BEGIN { printf "%.2f", a / b }')"
  fi
  echo
done <<'CASES'
start position, 6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6
kiwipete, 5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5
CASES
