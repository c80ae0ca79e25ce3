#!/usr/bin/env bash
# Builds the Debian package kestrix_<version>_<arch>.deb of the portable
# engine (any x86-64 with POPCNT) in build-deb/, with Debian's hardening
# flags, and checks it with lintian: any error fails the run.
#   scripts/build-deb.sh [extra cmake arguments]
# Install it with `apt-get install ./build-deb/kestrix_<version>_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh package
build="build-deb"

# Debian's hardening flags; its -g and -O2 would only fight the Release build's own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
# The changelog's date: the last commit's, so that a commit gives one package.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

scripts/configure.sh "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_PORTABLE=ON \
  -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF "$@" >/dev/null
nice cmake --build "$build"
rm -f "$build"/kestrix_*.deb
(cd "$build" && cpack >/dev/null)
deb=$(ls "$build"/kestrix_*.deb)
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Architecture Depends
"$build/kestrix" bench | tail -n 1
lintian --fail-on error --display-info "$deb"
echo "lintian: no error"
