#!/usr/bin/env bash
# Plays Kestrix in the browser: installs the page's packages if missing,
# builds the WebAssembly engine if missing or older than the C++ sources,
# bundles the page and serves it at http://127.0.0.1:PORT/ (PORT=8080).
#   ./run-web.sh            PORT=9000 ./run-web.sh
set -euo pipefail
cd "$(dirname "$0")"

# Node, npm and emscripten, from Debian's packages when missing.
command -v node >/dev/null && command -v emcc >/dev/null || scripts/ensure-deps.sh web

[ -d web/node_modules ] || (cd web && npm ci)

engine=web/public/engine/kestrix.wasm
stale() {
  [ -e "$engine" ] || return 0
  [ -n "$(find core movegen eval search engine uci web/engine CMakeLists.txt \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name CMakeLists.txt \) \
    -newer "$engine" -print -quit 2>/dev/null)" ]
}
if stale; then
  if [ -x scripts/build-wasm.sh ]; then
    scripts/build-wasm.sh
  elif [ ! -e "$engine" ]; then
    echo "The WebAssembly engine is missing and scripts/build-wasm.sh is not there" >&2
    exit 1
  fi
fi

node web/build.js
exec node web/server.js --port "${PORT:-8080}"
