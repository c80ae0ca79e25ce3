#!/usr/bin/env bash
# Builds Kestrix with its tests and runs every test, the browser build's
# included.
# KESTRIX_CMAKE_ARGS adds CMake settings; each set of settings builds in its
# own folder (scripts/build-dir.sh), KESTRIX_BUILD_DIR names another.
# KESTRIX_CTEST_ARGS adds ctest arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh web package train
build_dir=${KESTRIX_BUILD_DIR:-$(scripts/build-dir.sh ${KESTRIX_CMAKE_ARGS:-})}
scripts/configure.sh "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${KESTRIX_CMAKE_ARGS:-}
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" ${KESTRIX_CTEST_ARGS:-}
# The browser build and its page, in headless Chromium; the worker's engine
# is compared with this build's binary.
KESTRIX_BIN="$(realpath "$build_dir")/kestrix" tests/web/run.sh
