#!/usr/bin/env bash
# Playing strength through the real engine over UCI, with Debian's Stockfish
# (installed here if missing) as the yardstick. Sections, each skippable by
# name or letter:
#  a. levels: matches at KESTRIX_STRENGTH_TC (default 10+0.1) against
#     Stockfish with UCI_LimitStrength at each UCI_Elo of
#     KESTRIX_STRENGTH_LEVELS (default "2000"), KESTRIX_STRENGTH_GAMES games
#     each (default 100), Threads 1 on both sides, KESTRIX_STRENGTH_JOBS
#     games at once (default 2: one core per game side by side);
#  b. wac: Win At Chess at go movetime KESTRIX_STRENGTH_WAC_MS (default 500)
#     for the engine, Stockfish at full strength and at UCI_Elo
#     KESTRIX_STRENGTH_YARDSTICK (default 2000); goal 250 of 300;
#  c. sts: the Strategic Test Suite at KESTRIX_STRENGTH_STS_MS (default 100)
#     for the engine and Stockfish; goal 50% of the points;
#  d. threads: an SPRT of Threads 2 against Threads 1 of the engine at 8+0.08
#     (elo0 0, elo1 20), one game at a time, at most
#     KESTRIX_STRENGTH_SPRT_GAMES games (default 2000);
#  e. first: KESTRIX_STRENGTH_FIRST_GAMES games (default 20) at 2+0.02
#     against tools/first-move-engine.js; goal: every game won;
#  f. clock: KESTRIX_STRENGTH_CLOCK_GAMES games (default 100) at 2+0.02 with
#     no grace against Stockfish at UCI_Elo KESTRIX_STRENGTH_YARDSTICK, one at
#     a time; goal: no loss on time, illegal move or crash;
#  g. net: an SPRT of the engine's options (its EvalFile, by default the
#     built-in net) against the same with EvalFile=<handwritten> at 8+0.08
#     (elo0 0, elo1 10), one game at a time, at most
#     KESTRIX_STRENGTH_SPRT_GAMES games;
#  h. speed: Search Modern's nodes per second with the net over the
#     hand-written evaluation (bench/net-speed.sh); goal at least 0.5.
# Then a summary table. KESTRIX_STRENGTH_LIMIT takes the first N positions
# of each suite (default all).
#
#   bench/strength-bench.sh [--quick] [--skip levels,wac,sts,threads,first,clock,net,speed]
#
# The engine is KESTRIX_ENGINE, or built in KESTRIX_BUILD_DIR (default
# build-bench); KESTRIX_STRENGTH_OPTIONS (default "Search=Modern") are its
# options, comma-separated Name=Value pairs, given in every section. --quick
# runs a tiny version of every section: for checking the script, not for
# figures. Full logs stay in KESTRIX_STRENGTH_LOGS (default a new folder
# under /tmp); the sections print only their summaries, failures and losses
# on time.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0 skip=""
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --skip)
      skip=${2:-}
      shift
      ;;
    *)
      echo "usage: $0 [--quick] [--skip levels,wac,sts,threads,first,clock,net,speed]" >&2
      exit 2
      ;;
  esac
  shift
done
# skipped NAME LETTER
skipped() { [[ ",$skip," == *",$1,"* || ",$skip," == *",$2,"* ]]; }

levels=${KESTRIX_STRENGTH_LEVELS:-2000}
games=${KESTRIX_STRENGTH_GAMES:-100}
tc=${KESTRIX_STRENGTH_TC:-10+0.1}
jobs=${KESTRIX_STRENGTH_JOBS:-2}
wac_ms=${KESTRIX_STRENGTH_WAC_MS:-500}
sts_ms=${KESTRIX_STRENGTH_STS_MS:-100}
limit=${KESTRIX_STRENGTH_LIMIT:-}
yardstick=${KESTRIX_STRENGTH_YARDSTICK:-2000}
sprt_games=${KESTRIX_STRENGTH_SPRT_GAMES:-2000}
sprt_tc=8+0.08
first_games=${KESTRIX_STRENGTH_FIRST_GAMES:-20}
clock_games=${KESTRIX_STRENGTH_CLOCK_GAMES:-100}
short_tc=2+0.02
if [ "$quick" = 1 ]; then
  levels=${levels%% *} games=2 tc=1+0.01 wac_ms=100 sts_ms=50 limit=10
  sprt_games=2 sprt_tc=1+0.01 first_games=2 clock_games=2
fi

# ---- what runs ----

source bench/engine-binary.sh
engine=$(realpath "$engine")
scripts/ensure-deps.sh node
(cd tests/games && { [ -f node_modules/chess.js/package.json ] ||
  npm ci --no-audit --no-fund >/dev/null; })

stockfish=$(command -v stockfish || echo /usr/games/stockfish)
if [ ! -x "$stockfish" ]; then
  echo "Installing Debian's stockfish (the yardstick)"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq stockfish >/dev/null
  stockfish=/usr/games/stockfish
fi

options=()
IFS=',' read -r -a pairs <<<"${KESTRIX_STRENGTH_OPTIONS-Search=Modern}"
for pair in "${pairs[@]}"; do
  [ -n "${pair// /}" ] && options+=(--engine-option "$pair")
done
# The same options for the opponent, when it is the engine itself.
as_opponent=("${options[@]/#--engine-option/--opponent-option}")
suffix=""
[ "${#options[@]}" -gt 0 ] && suffix=" (${KESTRIX_STRENGTH_OPTIONS-Search=Modern})"

logs=${KESTRIX_STRENGTH_LOGS:-$(mktemp -d /tmp/strength-bench.XXXXXX)}
mkdir -p "$logs"
echo "engine $engine$suffix"
echo "yardstick $stockfish ($("$stockfish" <<<quit | head -1))"
echo "$(nproc) processors; logs in $logs"

summary=()
row() { summary+=("$(printf '| %s | %s | %s | %s |' "$1" "$2" "$3" "$4")"); }

# match LOG ARGS...: runs match.js, keeps its whole output in $logs/LOG and
# shows all but the games played out without a fault or a loss on time.
match() {
  local log=$logs/$1
  shift
  node tests/games/match.js --engine "$engine" "$@" >"$log" 2>&1 || true
  grep -v -E '^game [0-9]+: .*: (1-0|0-1|1/2-1/2) ' "$log" | grep -v '^SPRT after' || true
  grep -E '^game [0-9]+: .* lost on time' "$log" || true
  grep '^SPRT after' "$log" | tail -1 || true
}
# record LOG: "+W =D -L" of the engine, its Elo, time forfeits, failed games.
record() {
  local log=$logs/$1
  local line
  line=$(grep -E '^ {2}kestrix +games' "$log" | head -1 || true)
  wdl=$(grep -oE '\+[0-9]+ =[0-9]+ -[0-9]+' <<<"$line" || echo '?')
  forfeits=$(grep -oE 'time forfeits [0-9]+' <<<"$line" | grep -oE '[0-9]+$' || echo '?')
  elo=$(sed -n 's/^elo of kestrix: //p' "$log" | sed 's/ over [0-9]* games$//')
  played=$(sed -n 's/^games: \([0-9]*\) played, \([0-9]*\) failed$/\1/p' "$log")
  failed=$(sed -n 's/^games: \([0-9]*\) played, \([0-9]*\) failed$/\2/p' "$log")
  [ -n "$played" ] || played='?' failed='? (no summary: see the log)'
}

# self_sprt LOG LABEL ELO1 ARGS...: an SPRT (elo0 0) of the engine against
# itself, both with the section's options and then ARGS, one game at a
# time, and its row.
self_sprt() {
  local log=$1 label=$2 elo1=$3
  shift 3
  match "$log" --opponent "$engine" "${options[@]}" "${as_opponent[@]}" "$@" --tc "$sprt_tc" \
    --jobs 1 --sprt --elo0 0 --elo1 "$elo1" --games "$sprt_games"
  record "$log"
  verdict=$(sed -n 's/^SPRT: //p' "$logs/$log")
  row "$label" "${elo:-?}; $wdl" "H1 (elo0 0, elo1 $elo1): ${verdict:-?}" \
    "$played games, $failed failed, $forfeits lost on time"
}

# suite ENGINE LABEL LOG MS SUITE ARGS...: runs the suite, sets `figure`.
suite() {
  local binary=$1 label=$2 log=$logs/$3 ms=$4 name=$5
  shift 5
  local extra=()
  [ -n "$limit" ] && extra=(--limit "$limit")
  node tools/epd-suite.js --engine "$binary" --movetime "$ms" --jobs "$jobs" "${extra[@]}" \
    "$@" "$name" >"$log" 2>&1 || true
  local line
  line=$(grep -E '^[^ ]+\.epd: ' "$log" | tail -1 || true)
  echo "  $label: ${line:-no result, see $log}"
  figure=$(grep -oE '(solved|points) [0-9]+ of [0-9]+ \([^)]*\)' <<<"$line" || true)
  if [[ $line == *skipped* ]]; then figure="skipped (no data)"; fi
  if [[ $line == *FAILED* || -z $line ]]; then figure="failed, see $log"; fi
  [ -n "$figure" ] || figure="?"
}

limited() { [ "$1" = 1 ] && echo "UCI_Elo $2" || echo "full strength"; }

# ---- a. against Stockfish's levels ----
if ! skipped levels a; then
  echo
  # Stockfish's weakened play overruns its clock at times without some slack:
  # a result should be won over the board.
  echo "a. against $stockfish at UCI_Elo $levels, $games games each, $tc, $jobs at once," \
    "100 ms of grace:"
  for level in $levels; do
    match "levels-$level.log" --opponent "$stockfish" "${options[@]}" --engine-option Threads=1 \
      --opponent-option Threads=1 --opponent-option UCI_LimitStrength=true \
      --opponent-option "UCI_Elo=$level" --tc "$tc" --games "$games" --jobs "$jobs" \
      --opponent-option "Move Overhead=100" --grace 100 \
      --seed "$((20261215 + level))"
    record "levels-$level.log"
    row "a. Stockfish UCI_Elo $level, $tc" "${elo:-?}; $wdl" "-" \
      "$played games, $failed failed, $forfeits lost on time"
  done
fi

# ---- b. Win At Chess ----
if ! skipped wac b; then
  echo
  echo "b. Win At Chess, go movetime $wac_ms:"
  suite "$engine" "engine$suffix" wac-engine.log "$wac_ms" wac "${options[@]}" --threads 1
  goal="-"
  if [[ $figure =~ ^solved\ ([0-9]+)\ of\ ([0-9]+) ]]; then
    met=$(((BASH_REMATCH[1] * 300 >= 250 * BASH_REMATCH[2])) && echo met || echo not met)
    goal="250 of 300: $met"
  fi
  row "b. WAC, engine, ${wac_ms} ms" "$figure" "$goal" "${limit:-all} positions"
  for strength in 0 1; do
    level=()
    [ "$strength" = 1 ] &&
      level=(--engine-option UCI_LimitStrength=true --engine-option "UCI_Elo=$yardstick")
    suite "$stockfish" "stockfish $(limited $strength "$yardstick")" "wac-stockfish-$strength.log" \
      "$wac_ms" wac --threads 1 "${level[@]}"
    row "b. WAC, Stockfish $(limited $strength "$yardstick"), ${wac_ms} ms" "$figure" "-" \
      "${limit:-all} positions"
  done
fi

# ---- c. Strategic Test Suite ----
if ! skipped sts c; then
  echo
  echo "c. Strategic Test Suite, go movetime $sts_ms:"
  suite "$engine" "engine$suffix" sts-engine.log "$sts_ms" sts "${options[@]}" --threads 1
  goal="-"
  if [[ $figure =~ ^points\ ([0-9]+)\ of\ ([0-9]+) ]]; then
    met=$(((BASH_REMATCH[1] * 2 >= BASH_REMATCH[2])) && echo met || echo not met)
    goal="50%: $met"
  fi
  row "c. STS, engine, ${sts_ms} ms" "$figure" "$goal" "${limit:-all} positions"
  suite "$stockfish" "stockfish full strength" sts-stockfish.log "$sts_ms" sts --threads 1
  row "c. STS, Stockfish full strength, ${sts_ms} ms" "$figure" "-" "${limit:-all} positions"
fi

# ---- d. Threads 2 over Threads 1 ----
if ! skipped threads d; then
  echo
  echo "d. SPRT Threads 2 against Threads 1, $sprt_tc, one game at a time:"
  # Both threads of one side need both cores.
  self_sprt threads.log "d. Threads 2 over 1, $sprt_tc" 20 \
    --engine-option Threads=2 --opponent-option Threads=1
fi

# ---- e. against the first legal move ----
if ! skipped first e; then
  echo
  echo "e. against tools/first-move-engine.js, $first_games games, $short_tc:"
  match first.log --opponent tools/first-move-engine.js "${options[@]}" --tc "$short_tc" \
    --games "$first_games" --jobs "$jobs"
  record first.log
  wins=$(grep -oE '^\+[0-9]+' <<<"$wdl" | tr -d + || echo 0)
  met=$([ "$wins" = "$first_games" ] && echo met || echo not met)
  row "e. first legal move, $short_tc" "$wdl" "$first_games wins of $first_games: $met" \
    "$played games, $failed failed, $forfeits lost on time"
fi

# ---- f. a short clock without grace ----
if ! skipped clock f; then
  echo
  echo "f. $clock_games games at $short_tc, no grace, against Stockfish UCI_Elo $yardstick," \
    "one at a time:"
  match clock.log --opponent "$stockfish" "${options[@]}" --engine-option Threads=1 \
    --opponent-option Threads=1 --opponent-option UCI_LimitStrength=true \
    --opponent-option "UCI_Elo=$yardstick" --tc "$short_tc" --grace 0 --games "$clock_games" \
    --jobs 1 --seed 424242
  record clock.log
  met=$([ "$forfeits" = 0 ] && [ "$failed" = 0 ] && echo met || echo not met)
  row "f. $short_tc, no grace, Stockfish UCI_Elo $yardstick" \
    "$forfeits lost on time, $failed failed (illegal move, crash, no answer)" \
    "none of either: $met" "$played games; ${elo:-?}; $wdl"
fi

# ---- g. the net over the hand-written evaluation ----
if ! skipped net g; then
  echo
  echo "g. SPRT of the net against the hand-written evaluation, $sprt_tc, one game at a time:"
  self_sprt net.log "g. net over hand-written, $sprt_tc" 10 --opponent-option "EvalFile=<handwritten>"
fi

# ---- h. the net's speed ----
if ! skipped speed h; then
  echo
  echo "h. Search Modern's nodes per second, net over hand-written:"
  KESTRIX_ENGINE=$engine bench/net-speed.sh "$([ "$quick" = 1 ] && echo 1 || echo 3)" |
    tee "$logs/speed.log"
  ratio=$(sed -n 's/^net over handwritten: \([0-9.]*\).*/\1/p' "$logs/speed.log")
  met=$(awk -v r="${ratio:-0}" 'BEGIN { print (r >= 0.5 ? "met" : "not met") }')
  row "h. nodes per second, net over hand-written" "${ratio:-?}" "at least 0.5: $met" \
    "bench positions, depth 11"
fi

# ---- summary ----
echo
echo "summary ($engine$suffix):"
echo "| section | measured | goal | of |"
echo "|---|---|---|---|"
for r in "${summary[@]}"; do echo "$r"; done
