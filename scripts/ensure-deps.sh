#!/usr/bin/env bash
# Installs the build tools and test libraries a fresh Debian machine may lack.
set -euo pipefail

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -e /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -e /usr/share/games/gnuchess/book.bin ] || missing+=(gnuchess-book)  # a Polyglot book for the book tests
[ -e /usr/include/tbprobe.h ] || missing+=(libfathom-dev)  # endgame tablebases (-DKESTRIX_SYZYGY=OFF builds without)
for extra in "$@"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null || missing+=(clang) ;;
    clang-rt) [ -n "$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ] || missing+=(libclang-rt-14-dev) ;;
    node) command -v node >/dev/null || missing+=(nodejs); command -v npm >/dev/null || missing+=(npm) ;;
    web)  # the browser's build (scripts/build-wasm.sh) and its tests
      for tool in emcc:emscripten chromium:chromium node:nodejs npm:npm; do
        command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
      done ;;
    package)  # the Debian package (scripts/build-deb.sh), its manual page and their tests
      for tool in lintian:lintian man:man-db dpkg-shlibdeps:dpkg-dev gzip:gzip; do
        command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
      done ;;
    train)  # the network trainer (scripts/train-net.sh) and its tests; Debian's
      # modules go to Debian's own python3, whatever else stands first on PATH
      for module in torch:python3-torch numpy:python3-numpy matplotlib:python3-matplotlib; do
        /usr/bin/python3 -c "import ${module%%:*}" 2>/dev/null || missing+=("${module#*:}")
      done ;;
  esac
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
