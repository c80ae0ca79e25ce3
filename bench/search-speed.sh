#!/usr/bin/env bash
# Search speed of the real engine on "go depth 5" (KESTRIX_SEARCH_DEPTH) from
# the start position and from "kiwipete": nodes per second (processor time
# of KESTRIX_SEARCH_REPEAT searches in one process, default 10, best of
# KESTRIX_SEARCH_RUNS runs, default 3, less the same with "go depth 1") and instructions per node counted by callgrind, which is
# repeatable on a shared machine: the whole process's instructions over the
# nodes of the last "info" line, and, after the slash, the same less a
# "go depth 1" run. Instructions are counted on an x86-64-v3 build (BMI2 and
# popcnt, as the engine's lookups need; valgrind does not know the AVX-512
# that a build for this machine may use); the speed is measured on the build
# for this machine. Last, the behaviour fingerprint's session
# (tests/e2e/fingerprint.txt) is replayed: its total node count and speed.
#
#   bench/search-speed.sh [--no-callgrind]
set -euo pipefail
cd "$(dirname "$0")/.."

callgrind=1
[ "${1:-}" = "--no-callgrind" ] && callgrind=0
runs=${KESTRIX_SEARCH_RUNS:-3}
depth=${KESTRIX_SEARCH_DEPTH:-5}
build_dir=${KESTRIX_BUILD_DIR:-build-bench}

scripts/ensure-deps.sh
if [ "$callgrind" = 1 ] && ! command -v valgrind >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get install -y -qq valgrind >/dev/null 2>&1 ||
    { $sudo_cmd apt-get update -qq && $sudo_cmd apt-get install -y -qq valgrind >/dev/null; } ||
    { echo "valgrind could not be installed: no instruction counts" >&2; callgrind=0; }
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target kestrix >/dev/null
native="$(pwd)/$build_dir/kestrix"
counted_engine="$native"
if [ "$callgrind" = 1 ]; then
  cmake -S . -B "$build_dir-v3" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF \
    -DKESTRIX_MARCH=x86-64-v3 >/dev/null
  cmake --build "$build_dir-v3" --target kestrix >/dev/null
  counted_engine="$(pwd)/$build_dir-v3/kestrix"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one search (repeat times in one process, each after "ucinewgame" so
# that each is the same) under the given command prefix and waits for its
# answer before "quit" (which would end it). Sets nodes from the last info
# line.
repeat=1
search() {
  local position=$1 d=$2 engine=$3 line last="" answered=0 r
  shift 3
  coproc ENGINE { "$@" "$engine"; }
  local to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
  for ((r = 0; r < repeat; r++)); do
    answered=0
    printf 'ucinewgame\nposition %s\ngo depth %d\n' "$position" "$d" >&"$to"
    while IFS= read -r line <&"$from"; do
      case $line in
        "info nodes "*) last=$line ;;
        bestmove*)
          answered=1
          break
          ;;
      esac
    done
    [ "$answered" = 1 ] || break
  done
  echo quit >&"$to" 2>/dev/null || true
  wait "$pid" || true
  if [ "$answered" = 0 ]; then
    echo "the engine ended without answering ($*)" >&2
    exit 1
  fi
  nodes=$(awk '{ print $3 }' <<<"$last")
}

timed() { /usr/bin/time -f '%U %S' -o "$work/time" "$@"; }
cpu_ns() { awk '{ printf "%d", ($1 + $2) * 1e9 }' "$work/time"; }

counted() { valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/vg" "$@"; }
instructions() { sed -n 's/.*Collected : *//p' "$work/vg" | tr -d ' '; }

printf '%-10s %10s %12s %16s\n' "position" "nodes" "knodes/s" "instr/node"
while IFS='|' read -r name position; do
  best="" base=""
  # A search of a few tens of milliseconds is timed over several in a row.
  repeat=${KESTRIX_SEARCH_REPEAT:-10}
  for ((i = 0; i < runs; i++)); do
    search "$position" 1 "$native" timed
    t=$(cpu_ns)
    { [ -z "$base" ] || [ "$t" -lt "$base" ]; } && base=$t
    search "$position" "$depth" "$native" timed
    t=$(cpu_ns)
    { [ -z "$best" ] || [ "$t" -lt "$best" ]; } && best=$t
  done
  deep_nodes=$nodes
  search "$position" 1 "$native" timed
  spent=$((best - base))
  [ "$spent" -gt 0 ] || spent=1
  rate=$(awk -v n="$((repeat * (deep_nodes - nodes)))" -v t="$spent" \
    'BEGIN { printf "%.0f", n / (t / 1e9) / 1e3 }')
  repeat=1

  per_node="-"
  if [ "$callgrind" = 1 ]; then
    search "$position" 1 "$counted_engine" counted
    shallow=$(instructions)
    shallow_nodes=$nodes
    search "$position" "$depth" "$counted_engine" counted
    deep=$(instructions)
    per_node=$(awk -v i="$deep" -v n="$nodes" 'BEGIN { printf "%.0f", i / n }')
    per_node="$per_node/$(awk -v i="$((deep - shallow))" -v n="$((nodes - shallow_nodes))" \
      'BEGIN { printf "%.0f", i / n }')"
  fi
  printf '%-10s %10d %12s %16s\n' "$name" "$deep_nodes" "$rate" "$per_node"
done <<'LIST'
startpos|startpos
kiwipete|fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
LIST

# The fingerprint session, command by command as its test plays it: a search
# is waited for (in debug mode up to the table usage lines after it), any
# other command is followed by "isready". Sets nodes to the sum of the last
# "info" node count of every search.
replay() {
  local engine=$1 command line last="" debug=0
  shift
  coproc ENGINE { "$@" "$engine"; }
  local to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
  nodes=0
  while IFS= read -r command; do
    printf '%s\n' "$command" >&"$to"
    case $command in
      "debug on") debug=1 ;;
      "debug off") debug=0 ;;
    esac
    case $command in
      go*)
        while IFS= read -r line <&"$from"; do
          case $line in
            "info nodes "*) last=$line ;;
            bestmove*) break ;;
          esac
        done
        nodes=$((nodes + $(awk '{ print $3 }' <<<"$last")))
        if [ "$debug" = 1 ]; then
          while IFS= read -r line <&"$from"; do [[ $line == "info tbhits"* ]] && break; done
        fi
        ;;
      *)
        echo isready >&"$to"
        while IFS= read -r line <&"$from"; do [ "$line" = readyok ] && break; done
        ;;
    esac
  done < <(sed -n 's/^> //p' tests/e2e/fingerprint.txt)
  echo quit >&"$to" 2>/dev/null || true
  wait "$pid" || true
}

pinned=$(awk '/^info nodes / { last = $3 } /^bestmove/ { total += last } END { print total }' \
  tests/e2e/fingerprint.txt)
best=""
for ((i = 0; i < runs; i++)); do
  replay "$native" timed
  t=$(cpu_ns)
  { [ -z "$best" ] || [ "$t" -lt "$best" ]; } && best=$t
done
[ "$best" -gt 0 ] || best=1
printf '%-10s %10d %12s %16s\n' "fingerprint" "$nodes" \
  "$(awk -v n="$nodes" -v t="$best" 'BEGIN { printf "%.0f", n / (t / 1e9) / 1e3 }')" "-"
[ "$nodes" = "$pinned" ] || echo "fingerprint: $nodes nodes searched, $pinned pinned" >&2
