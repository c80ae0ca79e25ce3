#!/usr/bin/env bash
# Configures a CMake build folder with exactly the settings of this call.
#
#   scripts/configure.sh <build folder> [cmake arguments...]
#
# CMake keeps every setting of earlier runs in the folder's cache: an option
# given once (-DKESTRIX_PORTABLE=ON, a compiler) would silently stay for every
# later run that leaves it out. So the folder remembers the arguments and the
# compiler environment (CXX, CXXFLAGS, LDFLAGS) it was configured with; when
# they differ, its cache is dropped and it is configured afresh. CMAKE picks
# the cmake program.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$1
shift
cmake=${CMAKE:-cmake}
settings=$(printf '%s\n' "CXX=${CXX:-}" "CXXFLAGS=${CXXFLAGS:-}" "LDFLAGS=${LDFLAGS:-}" "$@")
stamp="$dir/kestrix-settings.txt"

if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" != "$settings" ]; then
  echo "$dir: settings changed, configuring afresh"
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles" "$stamp"
fi
"$cmake" -S . -B "$dir" "$@"
printf '%s\n' "$settings" >"$stamp"
