#!/usr/bin/env bash
# The page's tests: builds what they need (the WebAssembly engine when
# emscripten is there, the page's bundle), then runs
# every tests/web/*.test.js with node --test. Without Node, Chromium or an engine it
# says what is missing and skips (exit 0); a test lacking only the browser
# skips on its own.
set -euo pipefail
cd "$(dirname "$0")/../.."

skip() {
  echo "tests/web: skipped: $1"
  exit 0
}
command -v node >/dev/null || skip "no Node.js"
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "no Chromium at ${CHROMIUM:-/usr/bin/chromium}"
if [ ! -d web/node_modules ]; then
  command -v npm >/dev/null || skip "web/node_modules is missing and there is no npm"
  (cd web && npm ci)
fi
# Rebuilt every time (cheap when nothing changed), so no stale engine is tested.
if command -v emcc >/dev/null; then
  scripts/build-wasm.sh
elif [ ! -e web/public/engine/kestrix.wasm ]; then
  skip "no WebAssembly engine and no emscripten to build it (scripts/build-wasm.sh)"
fi
node web/build.js
exec node --test tests/web/
