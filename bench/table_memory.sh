#!/usr/bin/env bash
# Peak resident memory of the engine over its idle size as "Hash" is
# granted, changed and cleared: one engine process plays the steps below in
# turn. Each step first changes the table ("setoption name Hash", "ucinewgame",
# "position") and then searches; the peak (VmHWM) is reset to the resident
# size before each part. The change may hold at most the larger of the old
# and the new Hash, the search at most the new one, each plus 1 MiB. Entries
# held come from the "hashfull" of the search's last info line (per mille of
# the capacity, Hash x 1048576 / 24 entries); bytes per entry are the
# search's peak over idle over them.
#
#   bench/table_memory.sh            (builds the engine in KESTRIX_BUILD_DIR,
#                                     default build-bench)
#   KESTRIX_ENGINE=path/to/kestrix bench/table_memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/engine-binary.sh

kiwipete="fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

coproc ENGINE { exec "$engine"; }
to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
trap 'kill "$pid" 2>/dev/null || true' EXIT

status_kb() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }
await() {
  local line
  while IFS= read -r -t 900 line <&"$from"; do
    case $line in
      "info nodes "*) last=$line ;;
      "$1"*) return 0 ;;
    esac
  done
  echo "the engine did not answer \"$1\"" >&2
  exit 1
}
send() { printf '%s\n' "$@" >&"$to"; }

send uci
await uciok
send isready
await readyok
idle_kb=$(status_kb VmRSS)
echo 5 >"/proc/$pid/clear_refs" 2>/dev/null ||
  { echo "cannot reset the peak resident size of the engine" >&2; exit 1; }

printf 'idle resident: %d KiB; peaks in MiB over it\n\n' "$idle_kb"
printf '%-34s %5s %7s %7s %8s %9s %8s %6s\n' \
  "step" "Hash" "change" "search" "hashfull" "entries" "B/entry" "within"
failed=0
hash_before=16
mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }
# step <label> <Hash in MB> <command>... <search command>
step() {
  local label=$1 hash=$2
  shift 2
  local setup=("${@:1:$#-1}") go=${!#}
  echo 5 >"/proc/$pid/clear_refs"
  send "${setup[@]}" isready
  await readyok
  local change=$(($(status_kb VmHWM) - idle_kb))
  echo 5 >"/proc/$pid/clear_refs"
  last=""
  send "$go"
  await bestmove
  send isready
  await readyok
  local search=$(($(status_kb VmHWM) - idle_kb))
  local fill capacity entries per="-" ok=yes bound=$((hash > hash_before ? hash : hash_before))
  fill=$(awk '{ for (i = 1; i < NF; i++) if ($i == "hashfull") print $(i + 1) }' <<<"$last")
  capacity=$((hash * 1048576 / 24))
  entries=$((fill * capacity / 1000))
  [ "$entries" -gt 0 ] && per=$(awk -v k="$search" -v n="$entries" 'BEGIN { printf "%.1f", k * 1024 / n }')
  [ "$change" -le $(((bound + 1) * 1024)) ] && [ "$search" -le $(((hash + 1) * 1024)) ] ||
    { ok=no; failed=1; }
  printf '%-34s %5d %7s %7s %8d %9d %8s %6s\n' \
    "$label" "$hash" "$(mib "$change")" "$(mib "$search")" "$fill" "$entries" "$per" "$ok"
  hash_before=$hash
}

step "Hash 4, filled" 4 "setoption name Hash value 4" "position startpos" "go depth 6"
step "Hash 4 -> 64 (full table), part" 64 "setoption name Hash value 64" "position startpos" \
  "go depth 6"
step "ucinewgame, Hash 64, part" 64 "ucinewgame" "position $kiwipete" "go depth 5"
step "Hash 64 -> 16, filled" 16 "setoption name Hash value 16" "position startpos" "go depth 7"
step "ucinewgame, Hash 16 (full), part" 16 "ucinewgame" "position $kiwipete" "go depth 6"
step "Hash 16 -> 1, filled" 1 "setoption name Hash value 1" "position $kiwipete" "go depth 5"
step "Hash 1 -> 2048, part" 2048 "setoption name Hash value 2048" "position startpos" \
  "go depth 7"

send quit
wait "$pid" || true
trap - EXIT
exit "$failed"
