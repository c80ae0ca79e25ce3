#!/usr/bin/env bash
# Search speed of the real engine on "go depth 6" from the start position and
# from "kiwipete": nodes per second (processor time, best of
# KESTRIX_SEARCH_RUNS runs, default 3) and instructions per node counted by
# callgrind, which is repeatable on a shared machine. Both figures subtract a
# "go depth 1" run of the same position, so start-up is not counted.
# Instructions are counted on a portable x86-64 build (valgrind does not know
# every instruction that a build for this machine may use); the speed is
# measured on the build for this machine.
#
#   bench/search-speed.sh [--no-callgrind]
set -euo pipefail
cd "$(dirname "$0")/.."

callgrind=1
[ "${1:-}" = "--no-callgrind" ] && callgrind=0
runs=${KESTRIX_SEARCH_RUNS:-3}
depth=6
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
portable="$native"
if [ "$callgrind" = 1 ]; then
  cmake -S . -B "$build_dir-portable" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF \
    -DKESTRIX_PORTABLE=ON >/dev/null
  cmake --build "$build_dir-portable" --target kestrix >/dev/null
  portable="$(pwd)/$build_dir-portable/kestrix"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one search under the given command prefix and waits for its answer
# before "quit" (which would end it). Sets nodes from the last info line.
search() {
  local position=$1 d=$2 engine=$3 line last="" answered=0
  shift 3
  coproc ENGINE { "$@" "$engine"; }
  local to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
  printf 'position %s\ngo depth %d\n' "$position" "$d" >&"$to"
  while IFS= read -r line <&"$from"; do
    case $line in
      "info nodes "*) last=$line ;;
      bestmove*)
        answered=1
        break
        ;;
    esac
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

printf '%-10s %10s %12s %12s\n' "position" "nodes" "knodes/s" "instr/node"
while IFS='|' read -r name position; do
  best="" base=""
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
  rate=$(awk -v n="$((deep_nodes - nodes))" -v t="$spent" 'BEGIN { printf "%.0f", n / (t / 1e9) / 1e3 }')

  per_node="-"
  if [ "$callgrind" = 1 ]; then
    search "$position" 1 "$portable" counted
    shallow=$(instructions)
    shallow_nodes=$nodes
    search "$position" "$depth" "$portable" counted
    deep=$(instructions)
    per_node=$(awk -v i="$((deep - shallow))" -v n="$((nodes - shallow_nodes))" \
      'BEGIN { printf "%.0f", i / n }')
  fi
  printf '%-10s %10d %12s %12s\n' "$name" "$deep_nodes" "$rate" "$per_node"
done <<'LIST'
startpos|startpos
kiwipete|fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
LIST
