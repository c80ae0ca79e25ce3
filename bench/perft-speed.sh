#!/usr/bin/env bash
# Perft leaf rate of kestrix-perft on the start position (depth 6) and on
# "kiwipete" (depth 5), next to Stockfish's "go perft" on the same positions
# in the same run, as a yardstick only. Stockfish is installed from the
# Debian package if missing; --no-stockfish skips it. Each figure is the best
# of KESTRIX_PERFT_RUNS runs (default 3), start-up time subtracted.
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

now_ns() { date +%s%N; }

# Prints "<nanoseconds> <leaves>" of one run.
run_kestrix() {
  local start end out
  start=$(now_ns)
  out=$("$perft" "$1" "$2" | tail -n 1)
  end=$(now_ns)
  echo "$((end - start)) ${out#Nodes: }"
}
run_stockfish() {
  local start end out
  start=$(now_ns)
  out=$(printf 'position fen %s\ngo perft %d\nquit\n' "$1" "$2" | "$stockfish" |
    sed -n 's/^Nodes searched: //p')
  end=$(now_ns)
  echo "$((end - start)) $out"
}

# Best time of $runs runs at the depth asked, less the best time at depth 1.
# Prints "<nanoseconds> <leaves>".
measure() {
  local runner=$1 fen=$2 depth=$3 best="" base="" leaves=0 t n i
  for ((i = 0; i < runs; i++)); do
    read -r t n < <("$runner" "$fen" 1)
    { [ -z "$base" ] || [ "$t" -lt "$base" ]; } && base=$t
    read -r t n < <("$runner" "$fen" "$depth")
    { [ -z "$best" ] || [ "$t" -lt "$best" ]; } && best=$t
    leaves=$n
  done
  local net=$((best - base))
  [ "$net" -gt 0 ] || net=1
  echo "$net $leaves"
}

rate() { awk -v n="$2" -v t="$1" 'BEGIN { printf "%.1f", n / (t / 1e9) / 1e6 }'; }

printf '%-22s %12s %10s %14s' "position" "leaves" "seconds" "Mleaves/s"
[ -n "$stockfish" ] && printf ' %14s %8s' "stockfish M/s" "ratio"
echo
while IFS='|' read -r name fen depth; do
  read -r t n < <(measure run_kestrix "$fen" "$depth")
  ours=$(rate "$t" "$n")
  printf '%-22s %12s %10s %14s' "$name" "$n" "$(awk -v t="$t" 'BEGIN { printf "%.3f", t / 1e9 }')" "$ours"
  if [ -n "$stockfish" ]; then
    read -r st sn < <(measure run_stockfish "$fen" "$depth")
    [ "$sn" = "$n" ] || echo " (stockfish counts $sn leaves)" >&2
    theirs=$(rate "$st" "$sn")
    printf ' %14s %8s' "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
  fi
  echo
done <<'CASES'
start position, 6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6
kiwipete, 5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5
CASES
