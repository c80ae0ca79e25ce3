#!/usr/bin/env bash
# The manual page renders without a warning from man (as lintian renders it),
# its NAME line gives a whatis entry, and it names every option that the
# engine lists on "uci".
#   tests/package/manual_page_test.sh <manual page source> <engine binary>
# Exits 77 (skipped) where man is missing.
set -euo pipefail
page=$1
engine=$2
if ! command -v man >/dev/null; then
  echo "SKIP: man is not installed (scripts/ensure-deps.sh package installs man-db)"
  exit 77
fi
status=0
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL: man --warnings on $page:"$'\n'"$warnings" >&2
  status=1
fi
if command -v lexgrog >/dev/null && ! lexgrog "$page" | grep -q ': "kestrix - '; then
  echo "FAIL: no whatis entry in $page: $(lexgrog "$page" 2>&1)" >&2
  status=1
fi
options=$("$engine" uci | sed -n 's/^option name \(.*\) type .*/\1/p')
[ -n "$options" ] || { echo "FAIL: $engine listed no option" >&2; exit 1; }
while read -r option; do
  if ! grep -qF "$option" "$page"; then
    echo "FAIL: $page does not name the option \"$option\"" >&2
    status=1
  fi
done <<<"$options"
exit $status
