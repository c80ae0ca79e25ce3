# Sourced by the benchmark scripts that drive one engine process at a time
# over UCI: their start function runs `coproc ENGINE`, then sets to, from and
# pid. bench_name prefixes the errors.
pid="" to="" from="" last_info="" max_threads=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true' EXIT

fail() {
  echo "$bench_name: $*" >&2
  exit 1
}
send() { printf '%s\n' "$*" >&"$to" || fail "the engine closed its input ($*)"; }

# Reads until a line starting with $1, keeping the last "info nodes" line;
# fails past $2 seconds of silence or at the engine's end.
await() {
  local line
  while IFS= read -r -t "$2" line <&"$from"; do
    case $line in
      "info nodes "*) last_info=$line ;;
      "option name Threads "*) max_threads=$(field max "$line") ;;
      "$1"*) return 0 ;;
    esac
  done
  fail "no \"$1\" from the engine within $2 s"
}

# start_engine COMMAND...: a fresh engine, given the commands, ready.
start_engine() {
  coproc ENGINE { exec "$engine"; }
  to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
  send uci
  await uciok 20
  local command
  for command in "$@"; do send "$command"; done
  send isready
  await readyok 120
}

# search POSITION GO: a new game, then the search; sets last_info and
# elapsed_ms, "go" to "bestmove".
search() {
  last_info=""
  send ucinewgame
  send "position $1"
  send isready
  await readyok 120
  local t0=$EPOCHREALTIME
  send "go $2"
  await bestmove 900
  elapsed_ms=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
  [ -n "$last_info" ] || fail "no info line before bestmove (position $1, go $2)"
}

# last_nps: nodes per second of the last info line, from its nodes and time.
last_nps() {
  local nodes ms
  nodes=$(field nodes "$last_info") ms=$(field time "$last_info")
  [ "${ms:-0}" -gt 0 ] || ms=1
  echo $((nodes * 1000 / ms))
}

finish() {
  send quit
  wait "$pid" || true
  pid=""
}

# field NAME LINE: the word after NAME in LINE.
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) { print $(i + 1); exit } }' <<<"$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
