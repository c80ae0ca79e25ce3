#!/usr/bin/env bash
# Prints the SPSA parameter block of an OpenBench tune of Search Modern, one
# "Name, int, default, min, max, c_end, r_end" line per tunable constant, as
# the tuning build (-DKESTRIX_TUNE=ON) lists them under "uci".
#
#   scripts/spsa-params.sh [engine] [r_end]
#
# engine: the tuning build's binary (default build-tune/kestrix); r_end: the
# final learning rate of every line (default 0.002). c_end is the constant's
# step in the table (eval/modern_tunables.h).
set -euo pipefail

engine=${1:-build-tune/kestrix}
r_end=${2:-0.002}

listing=$("$engine" uci)
block=$(awk -v r_end="$r_end" '
  $1 == "info" && $2 == "string" && $3 == "tune" && $5 == "step" { step[$4] = $6 }
  $1 == "option" && $2 == "name" && ($3 in step) && $4 == "type" && $5 == "spin" &&
      $6 == "default" && $8 == "min" && $10 == "max" {
    # option name N type spin default D min A max B
    print $3 ", int, " $7 ", " $9 ", " $11 ", " step[$3] ", " r_end
  }' <<<"$listing")

if [[ -z $block ]]; then
  echo "$engine lists no tunable constants: build it with -DKESTRIX_TUNE=ON" >&2
  exit 1
fi
echo "$block"
