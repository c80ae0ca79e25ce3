#!/usr/bin/env bash
# Prints an engine binary's two bench signatures, "<nodes> <Search Modern
# nodes>": the node counts of the last two lines of `<binary> bench`. Builds
# of one commit must agree on both, whatever their instruction set, flags or
# install location.
#   scripts/signature.sh <binary>
set -euo pipefail
output=$("$1" bench)
classic=$(tail -n 1 <<<"$output" | sed -nE 's/^([0-9]+) nodes [0-9]+ nps$/\1/p')
modern=$(tail -n 2 <<<"$output" | head -n 1 |
  sed -nE 's/^Search Modern signature: ([0-9]+) \([0-9]+ nodes per second\)$/\1/p')
if [ -z "$classic" ] || [ -z "$modern" ]; then
  echo "$1 bench: no signature in its last two lines" >&2
  exit 1
fi
echo "$classic $modern"
