#!/usr/bin/env bash
# Prints the build folder for the given extra CMake arguments: "build" for
# none, otherwise one named after them (-DKESTRIX_PORTABLE=ON builds in
# build-portable-on), so that each set of settings keeps its own build and
# build/kestrix stays the one for this machine.
set -euo pipefail
name=$(printf '%s' "$*" | tr 'A-Z' 'a-z' |
  sed -E 's/(^| )-d/\1/g; s/kestrix_//g; s/[^a-z0-9.]+/-/g' | cut -c1-60 | sed -E 's/^-+|-+$//g')
echo "build${name:+-$name}"
