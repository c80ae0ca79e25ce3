#!/usr/bin/env bash
# The browser's engine against the native one (bench/wasm-bench.js says how):
# nodes per second on the bench positions at Threads 1, browser over native,
# and the time from page load to "uciok".
#
#   bench/wasm-bench.sh [rounds]     (default 3)
#
# KESTRIX_ENGINE runs that native binary instead of building one in
# KESTRIX_BUILD_DIR (default build-bench); the WebAssembly build is made
# with scripts/build-wasm.sh when web/public/engine/ has none.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/engine-binary.sh
engine=$(realpath "$engine")
[ -e web/public/engine/kestrix.wasm ] || scripts/build-wasm.sh
node bench/wasm-bench.js "$engine" "${1:-3}"
