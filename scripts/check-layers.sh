#!/usr/bin/env bash
# Fails when a source includes a header of a higher layer, or when files
# include each other in a circle (a header and its source count as one unit).
# Layers from the bottom; uci/main.cpp is the top that wires them together.
# Inside search/, each search's folder (search/classic/, search/modern/)
# includes nothing of the other's, and what both share (search/*) neither;
# above search/, only the one place that picks a search (the option table,
# and the data generator, which plays Search Modern) names one.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(core eval movegen search engine datagen uci diag)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
  done
  echo -1
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

for file in $(git ls-files "${layers[@]/%//*.h}" "${layers[@]/%//*.cpp}"); do
  [[ $file == uci/main.cpp ]] && continue
  from_dir=${file%%/*}
  from_rank=$(rank "$from_dir")
  while read -r header; do
    to_dir=${header%%/*}
    to_rank=$(rank "$to_dir")
    [[ $to_rank -lt 0 ]] && continue
    if ((to_rank > from_rank)); then
      echo "upward include: $file includes $header ($from_dir is below $to_dir)"
      status=1
    fi
    [[ ${file%.*} != "${header%.*}" ]] && echo "${file%.*} ${header%.*}" >>"$edges"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done

searches=(classic modern)
picks_a_search=(engine/search_choice.cpp uci/options.cpp datagen/datagen.cpp)
for file in $(git ls-files "${layers[@]/%//*.h}" "${layers[@]/%//*.cpp}"); do
  [[ $file == uci/main.cpp ]] && continue
  own=""
  for s in "${searches[@]}"; do [[ $file == search/$s/* ]] && own=$s; done
  while read -r header; do
    for s in "${searches[@]}"; do
      [[ $header == search/$s/* && $s != "$own" ]] || continue
      if [[ $file == search/* ]]; then
        echo "search include: $file includes $header (a search's own file)"
        status=1
      elif [[ ! " ${picks_a_search[*]} " == *" $file "* ]]; then
        echo "search include: $file includes $header (only ${picks_a_search[*]} name a search)"
        status=1
      fi
    done
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done

if ! loops=$(tsort "$edges" 2>&1 >/dev/null) || [[ -n $loops ]]; then
  echo "files include each other in a circle:"
  echo "$loops" | grep -v 'input contains a loop' | sed 's/^tsort: /  /'
  status=1
fi
[[ $status -eq 0 ]] && echo "layers: no upward include, no circle"
exit $status
