#!/usr/bin/env bash
# Runs EPD perft suites ("<FEN> ;D1 20 ;D2 400 ...", one position a line)
# through kestrix-perft and prints every position whose count differs. Each
# position is counted at the deepest depth its line lists, no deeper than
# --depth and, with --leaves, with no more leaves than that (at the
# shallowest it lists when none is within those limits).
#
#   bench/perft-suite.sh [--perft PATH] [--depth N] [--leaves N] [--chess960] [FILE...]
#
# --chess960 reads the files' castling fields as Shredder-FEN or X-FEN.
# Without files: the standard and the Chess960 suites of ../shared/data/
# external (the second with --chess960), skipped with a message when that
# folder is absent. Without --perft, kestrix-perft is built in build-bench.
# Exits 1 when a count differs.
set -euo pipefail
cd "$(dirname "$0")/.."

perft=""
max_depth=99
budget=""
chess960=0
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --perft) perft=$2; shift 2 ;;
    --depth) max_depth=$2; shift 2 ;;
    --leaves) budget=$2; shift 2 ;;
    --chess960) chess960=1; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done

if [ -z "$perft" ]; then
  build_dir=${KESTRIX_BUILD_DIR:-build-bench}
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target kestrix-perft >/dev/null
  perft="$build_dir/tools/kestrix-perft"
fi

# The depth to count each line at and its expected count, as
# "<depth> <count> <FEN>" lines: the deepest listed depth within the limits,
# or the shallowest listed when none is.
plan() {
  awk -v max="$max_depth" -v budget="$budget" '
    { sub(/\r$/, "")
      n = split($0, f, ";")
      fen = f[1]; sub(/[[:space:]]+$/, "", fen)
      if (fen == "") next
      best = 0; low = 0
      for (i = 2; i <= n; i++) {
        if (!match(f[i], /D[0-9]+[[:space:]]+[0-9]+/)) continue
        split(substr(f[i], RSTART + 1, RLENGTH - 1), p, /[[:space:]]+/)
        d = p[1] + 0
        if (!low || d < low) { low = d; lowCount = p[2] }
        if (d > max || (budget != "" && p[2] + 0 > budget + 0)) continue
        if (d > best) { best = d; count = p[2] }
      }
      if (!best && low) { best = low; count = lowCount }
      if (best) print best, count, fen }' "$1"
}

# One suite file; $2 is 1 for Chess960. Prints each difference and a summary
# line; returns 1 when a count differs.
run_suite() {
  local file=$1 depth expected fen got positions=0 leaves=0 wrong=0
  local flags=()
  [ "$2" = 1 ] && flags=(--chess960)
  while read -r depth expected fen; do
    got=$("$perft" "${flags[@]}" "$fen" "$depth" | sed -n 's/^Nodes: //p')
    positions=$((positions + 1))
    leaves=$((leaves + expected))
    if [ "$got" != "$expected" ]; then
      wrong=$((wrong + 1))
      echo "DIFFERS depth $depth: $got instead of $expected: $fen"
    fi
  done < <(plan "$file")
  echo "$file: $positions positions, $leaves leaves, $wrong differ"
  [ "$wrong" = 0 ]
}

status=0
if [ ${#files[@]} -eq 0 ]; then
  data=../shared/data/external
  if [ ! -d "$data" ]; then
    echo "perft suites skipped: $data is absent"
    exit 0
  fi
  run_suite "$data/perft-standard.epd" 0 || status=1
  run_suite "$data/chess960-perft-fischer.epd" 1 || status=1
else
  for file in "${files[@]}"; do run_suite "$file" "$chess960" || status=1; done
fi
exit $status
