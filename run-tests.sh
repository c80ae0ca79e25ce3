#!/usr/bin/env bash
# Builds Kestrix with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
build_dir=${KESTRIX_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${KESTRIX_CMAKE_ARGS:-}
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" ${KESTRIX_CTEST_ARGS:-}
