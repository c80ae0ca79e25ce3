#!/usr/bin/env bash
# The Debian package of a build, made by cpack from what the build already
# holds (no rebuild), then read back: its name, its control fields (the
# libraries' packages that dpkg-shlibdeps found among the dependencies), its
# files, and the unpacked engine's bench signatures against the build's.
#   tests/package/deb_test.sh <build folder> <project version> <output folder>
# Exits 77 (skipped) where dpkg-shlibdeps is missing.
set -euo pipefail
build=$(realpath "$1")
version=$2
out=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$out"
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "SKIP: dpkg-shlibdeps is missing (scripts/ensure-deps.sh package installs dpkg-dev)"
  exit 77
fi
mkdir -p "$out"
out=$(realpath "$out")
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$out/cpack.log")"
deb=$out/kestrix_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kestrix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
depends=$(field Depends)
wanted=(libc6 libstdc++6)
if readelf -d "$build/kestrix" | grep -q 'NEEDED.*libfathom'; then wanted+=(libfathom1); fi
for package in "${wanted[@]}"; do
  grep -qE "(^|, )${package//+/\\+}( |,|\$)" <<<"$depends" || fail "Depends: $depends, without $package"
done

contents=$(dpkg-deb --contents "$deb")
for file in usr/games/kestrix usr/share/man/man6/kestrix.6.gz usr/share/doc/kestrix/copyright \
  usr/share/doc/kestrix/changelog.gz; do
  grep -q " \./$file\$" <<<"$contents" || fail "$file is not in the package"
done

dpkg-deb --extract "$deb" "$out/root"
cd "$out"
packed=$("$source_dir/scripts/signature.sh" "$out/root/usr/games/kestrix")
built=$("$source_dir/scripts/signature.sh" "$build/kestrix")
[ "$packed" = "$built" ] || fail "bench signatures: packaged $packed, built $built"
echo "$deb: $(stat -c %s "$deb") bytes, Depends: $depends; bench signatures $packed"
