#!/usr/bin/env bash
# lintian on the package that tests/package/deb_test.sh made: no error. Its
# warnings and notes are printed, for a look.
#   tests/package/lintian_test.sh <folder of the package>
# Exits 77 (skipped) where lintian is missing.
set -euo pipefail
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (scripts/ensure-deps.sh package)"
  exit 77
fi
shopt -s nullglob
debs=("$1"/kestrix_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "SKIP: no package in $1 (Package.BuildUnpackAndRun makes it, where it is not skipped)"
  exit 77
fi
lintian --fail-on error --display-info "${debs[0]}"
echo "lintian: no error in ${debs[0]}"
