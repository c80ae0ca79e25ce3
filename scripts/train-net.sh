#!/usr/bin/env bash
# Data to net: installs the trainer's Debian packages, trains a network on
# training data files (written by `kestrix datagen`, docs/data-format.md)
# and writes it as a net file (docs/net-format.md), with the loss per epoch
# drawn beside it. Prints how long each step took.
#   scripts/train-net.sh [trainer options] DATA_FILE...
# Trainer options (training/train.py --help): --out NET (default
# kestrix.kxnn), --plot PNG (default: the net's name with -loss.png),
# --hidden, --epochs, --batch-size, --lr, --lambda, --scale, --val-fraction,
# --seed, --threads, --no-mirror, --lr-decay.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage="usage: scripts/train-net.sh [trainer options] DATA_FILE...  (data files from kestrix datagen)"
if [ $# -eq 0 ]; then
  echo "$usage" >&2
  exit 2
fi
out="" plot=""
for ((i = 1; i <= $#; i++)); do
  case "${!i}" in
    -h | --help) echo "$usage"; exec /usr/bin/python3 "$root/training/train.py" --help ;;
    --out) j=$((i + 1)); out=${!j-} ;;
    --out=*) out=${!i#--out=} ;;
    --plot | --plot=*) plot=given ;;
  esac
done
extra=()
if [ -z "$out" ]; then
  out=kestrix.kxnn
  extra+=(--out "$out")
fi
[ -n "$plot" ] || extra+=(--plot "${out%.*}-loss.png")

seconds_since() { awk -v now="$EPOCHREALTIME" -v then="$1" 'BEGIN { printf "%.1f", now - then }'; }
started=$EPOCHREALTIME
step_start=$started
step_done() {
  echo "=== $1: $(seconds_since "$step_start") s"
  step_start=$EPOCHREALTIME
}

"$root/scripts/ensure-deps.sh" train
step_done "packages"
# Debian's python3: the one the packages install torch and numpy for.
PYTHONDONTWRITEBYTECODE=1 nice /usr/bin/python3 "$root/training/train.py" "$@" "${extra[@]}"
step_done "training and export"
echo "=== total: $(seconds_since "$started") s"
