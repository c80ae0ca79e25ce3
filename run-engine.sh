#!/usr/bin/env bash
# Builds Kestrix (optimised for this machine) and starts it on standard input/output.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${KESTRIX_CMAKE_ARGS:-} >&2
cmake --build build --target kestrix >&2
exec ./build/kestrix
