#!/usr/bin/env bash
# Every speed figure in one run: search instructions per node and nodes per
# second (search-speed.sh, with the fingerprint's node total), perft leaf
# rate next to Stockfish's (perft-speed.sh), and the transposition table's
# bytes per entry held (kestrix_table_bench, filled past its capacity).
#
#   bench/speed-report.sh [--no-callgrind] [--no-stockfish]
set -euo pipefail
cd "$(dirname "$0")/.."

search_args=() perft_args=()
for arg in "$@"; do
  case $arg in
    --no-callgrind) search_args+=("$arg") ;;
    --no-stockfish) perft_args+=("$arg") ;;
    *) echo "usage: $0 [--no-callgrind] [--no-stockfish]" >&2; exit 2 ;;
  esac
done
build_dir=${KESTRIX_BUILD_DIR:-build-bench}

echo "== search"
bench/search-speed.sh "${search_args[@]}"
echo
echo "== perft"
bench/perft-speed.sh "${perft_args[@]}"
echo
echo "== transposition table"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF >/dev/null
if cmake --build "$build_dir" --target kestrix_table_bench >/dev/null 2>&1; then
  "$build_dir/bench/kestrix_table_bench" --benchmark_format=console 2>/dev/null |
    sed -n 's/.* bytes_per_entry=\([0-9.]*\).* worst_bytes_per_entry=\([0-9.]*\).*/bytes per entry held: \1 (at most \2 while filling)/p'
else
  echo "Google Benchmark not found: no table figures"
fi
