#!/usr/bin/env bash
# Builds Kestrix (optimised for this machine) and starts it on standard input/output.
# KESTRIX_CMAKE_ARGS adds CMake settings; each set of settings builds in its
# own folder (scripts/build-dir.sh), KESTRIX_BUILD_DIR names another.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh >&2
build_dir=${KESTRIX_BUILD_DIR:-$(scripts/build-dir.sh ${KESTRIX_CMAKE_ARGS:-})}
scripts/configure.sh "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${KESTRIX_CMAKE_ARGS:-} >&2
cmake --build "$build_dir" --target kestrix >&2
exec "$build_dir/kestrix"
