#!/usr/bin/env bash
# Builds the release binaries, one for each x86-64 level, into build-release/
# with their SHA256SUMS:
#   kestrix-x86-64      any x86-64 processor
#   kestrix-x86-64-v2   with POPCNT and SSE4.2
#   kestrix-x86-64-v3   with AVX2, BMI2 and LZCNT
#   kestrix-x86-64-v4   with AVX-512, where the compiler knows the level
# Each level builds in build-release-<level>/ (KESTRIX_MARCH). Every binary
# this processor can run must print the same bench signatures; one it cannot
# run is built and skipped with a message.
#   scripts/build-release.sh [extra cmake arguments, e.g. -DKESTRIX_SYZYGY=OFF]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
out="build-release"
levels=(x86-64 x86-64-v2 x86-64-v3 x86-64-v4)
cxx=${CXX:-c++}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT

# Whether this processor runs a level, as the processor itself tells the
# compiler's runtime (/proc/cpuinfo may leave out flags that a virtual
# machine does have); where the compiler cannot ask, as the dynamic loader
# tells (glibc 2.33 on).
runs_here() {
  if printf 'int main() { return __builtin_cpu_supports("%s") ? 0 : 1; }\n' "$1" |
    "$cxx" -x c++ -o "$probe/level" - 2>/dev/null; then
    "$probe/level"
  else
    /lib64/ld-linux-x86-64.so.2 --help 2>/dev/null | grep -q "^ *$1 (supported"
  fi
}

rm -rf "$out"
mkdir -p "$out"
reference=""
status=0
for level in "${levels[@]}"; do
  if ! echo 'int main() {}' | "$cxx" -march="$level" -x c++ -o /dev/null - 2>/dev/null; then
    echo "== $level: the compiler does not know this level, not built"
    continue
  fi
  echo "== $level"
  build=build-release-$level
  scripts/configure.sh "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_MARCH="$level" \
    -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF "$@" >/dev/null
  nice cmake --build "$build" --target kestrix
  install -m 755 -s "$build/kestrix" "$out/kestrix-$level"

  if [ "$level" != x86-64 ] && ! runs_here "$level"; then
    echo "$level: this processor cannot run it; bench not run"
    continue
  fi
  signature=$(scripts/signature.sh "$out/kestrix-$level")
  echo "$level: bench signatures $signature"
  reference=${reference:-$signature}
  if [ "$signature" != "$reference" ]; then
    echo "$level: the signatures differ from $reference" >&2
    status=1
  fi
done
(cd "$out" && sha256sum kestrix-* >SHA256SUMS)
echo "== $out/"
ls -l "$out"
exit $status
