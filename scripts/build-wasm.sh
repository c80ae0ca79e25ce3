#!/usr/bin/env bash
# Builds the engine for the browser with emscripten (WebAssembly threads) in
# build-wasm/ and puts what the page loads in web/public/engine/:
# kestrix.js, kestrix.wasm, kestrix.worker.js (its threads) and uci-worker.js.
#   scripts/build-wasm.sh [extra cmake arguments]
# The native build is untouched; scripts/ensure-deps.sh web installs emscripten.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v emcmake >/dev/null || {
  echo "emscripten is missing: scripts/ensure-deps.sh web" >&2
  exit 1
}
# Debian's emscripten finds acorn there, whichever Node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build=build-wasm
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
nice emcmake cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DKESTRIX_SYZYGY=OFF -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF "$@" >/dev/null
nice cmake --build "$build" --target kestrix

out=web/public/engine
mkdir -p "$out"
cp -f "$build"/kestrix.js "$build"/kestrix.wasm web/engine/uci-worker.js "$out"/
[ -e "$build"/kestrix.worker.js ] && cp -f "$build"/kestrix.worker.js "$out"/
echo "WebAssembly engine in $out/"
