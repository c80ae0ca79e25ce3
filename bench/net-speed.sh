#!/usr/bin/env bash
# Search Modern's nodes per second with the built-in net over its
# hand-written evaluation: the bench positions ("kestrix bench") searched to
# depth 11 with each evaluation, one thread, rounds alternating; the totals
# of each and the ratio (goal: at least 0.5).
#
#   bench/net-speed.sh [rounds]     (default 3)
#
# KESTRIX_ENGINE runs that binary instead of building one in
# KESTRIX_BUILD_DIR (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/engine-binary.sh
rounds=${1:-3}
mapfile -t positions < <("$engine" bench | sed -n 's/^bench .*, position \(.*\)$/\1/p')
[ "${#positions[@]}" -gt 0 ] || { echo "no bench positions from $engine" >&2; exit 1; }

# search EVAL: "NODES MS" summed over the positions.
search() {
  local commands=("setoption name Search value Modern" "setoption name EvalFile value $1")
  for p in "${positions[@]}"; do commands+=("ucinewgame" "position $p" "go depth 11"); done
  "$engine" "${commands[@]}" | awk '
    /^info depth .* nodes / { for (i = 1; i < NF; i++) { if ($i == "nodes") n = $(i + 1); if ($i == "time") t = $(i + 1) } }
    /^bestmove/ { nodes += n; ms += t }
    END { print nodes, ms }'
}

declare -A nodes=() ms=()
for ((r = 1; r <= rounds; r++)); do
  for eval in "<internal>" "<handwritten>"; do
    read -r n t < <(search "$eval")
    nodes[$eval]=$((${nodes[$eval]:-0} + n)) ms[$eval]=$((${ms[$eval]:-0} + t))
  done
done
nps() { echo $((${nodes[$1]} * 1000 / (${ms[$1]} > 0 ? ${ms[$1]} : 1))); }
net=$(nps "<internal>") hand=$(nps "<handwritten>")
echo "net: ${nodes[<internal>]} nodes in ${ms[<internal>]} ms, $net nps"
echo "handwritten: ${nodes[<handwritten>]} nodes in ${ms[<handwritten>]} ms, $hand nps"
awk -v a="$net" -v b="$hand" 'BEGIN { printf "net over handwritten: %.2f (goal 0.5)\n", a / b }'
