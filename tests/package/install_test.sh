#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: every file of the layout
# is there, the manual page is the source's, and the installed engine, run
# away from the source tree, names the project's version and prints the
# build's own bench signatures. Nothing in it points into the source or
# build tree (no run path, no path it would read).
#   tests/package/install_test.sh <build folder> <project version>
set -euo pipefail
build=$(realpath "$1")
version=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in games/kestrix share/man/man6/kestrix.6.gz share/doc/kestrix/copyright \
  share/doc/kestrix/changelog.gz share/doc/kestrix/README.md.gz share/doc/kestrix/install.md.gz; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
for file in "$prefix"/share/man/man6/*.gz "$prefix"/share/doc/kestrix/*.gz; do
  gzip -t "$file" || fail "$file is not a whole gzip file"
done
gzip -dc "$prefix/share/man/man6/kestrix.6.gz" | cmp -s - "$source_dir/docs/kestrix.6" ||
  fail "the installed manual page differs from docs/kestrix.6"

engine=$prefix/games/kestrix
[ -x "$engine" ] || fail "$engine is not executable"
if grep -qaF -e "$source_dir" -e "$build" "$engine"; then
  fail "the installed engine names a path of the source or build tree"
fi

cd "$prefix"
[ "$("$engine" --version)" = "Kestrix $version" ] || fail "--version: $("$engine" --version)"
installed=$("$source_dir/scripts/signature.sh" "$engine")
built=$("$source_dir/scripts/signature.sh" "$build/kestrix")
[ "$installed" = "$built" ] || fail "bench signatures: installed $installed, built $built"
echo "installed in $prefix: Kestrix $version, bench signatures $installed"
